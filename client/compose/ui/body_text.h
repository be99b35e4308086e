#pragma once

#include <QString>

class QTextDocument;

namespace tarnwick {

// The message document's plain text, trailing white space removed.
QString plainBody(const QTextDocument& document);

// True when any text carries bold, italic, underline, strikethrough or a link, or any
// paragraph is a list item: what the editor's toolbar or a paste can put in.
bool hasFormatting(const QTextDocument& document);

// The document as a compact HTML fragment (paragraphs, lists, b, i, u, s and links opened in a
// new browsing context), or "" when it carries no formatting so the message goes out as
// plain text only.
QString htmlBody(const QTextDocument& document);

} // namespace tarnwick
