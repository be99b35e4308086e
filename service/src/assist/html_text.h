#pragma once

#include <string>
#include <string_view>

namespace tarnwick::service {

// The readable text of an HTML body: no markup, scripts, styles or head; block elements and
// line breaks become line breaks; the common character references are decoded. Used for
// mail that came without a plain-text part.
std::string htmlToText(std::string_view html);

} // namespace tarnwick::service
