#pragma once

#include <QRegularExpression>
#include <QString>

namespace tarnwick {

// Whether the page around a body is dark.
enum class PageShade { Light, Dark };

// Escapes the characters that are markup in HTML text and attributes: & < > and the double
// quote, in that order. The single quote is left as it is.
namespace internal {
QString escape(const QString& text);
} // namespace internal

// The links in plain text: http:// or https:// up to white space, an angle bracket, a quote
// or a square bracket.
namespace internal {
const QRegularExpression& url();
} // namespace internal

// A plain-text body as an HTML fragment, with its links as anchors.
QString plainToHtml(const QString& text);

// A complete HTML page around a body, locked down: no scripts, frames, forms or base changes;
// images and tables held to the page width.
QString emailDocument(const QString& html, PageShade shade);

} // namespace tarnwick
