/*
 * Turns HTML into plain text in one left-to-right pass over the bytes, with no tree built.
 * Comments and tags are dropped, and a start tag of a hidden element jumps straight to that
 * element's end tag. Block tags add a blank line, the known character references are decoded, and
 * line breaks and tabs in the source become spaces. Everything from a '<' that has no closing '>'
 * is dropped.
 */
#include "assist/html_text.h"

#include "assist/words.h"
#include "util/text_util.h"

#include <array>
#include <charconv>

namespace tarnwick::service {

namespace {

// Elements whose content is skipped whole; only their start tags trigger the skip.
constexpr std::array<std::string_view, 4> kHiddenElements = {"script", "style", "head", "title"};
// Start and end tags of these both add a blank line, so "<p>a</p><p>b</p>" gives
// "\n\na\n\n\n\nb\n\n".
constexpr std::array<std::string_view, 16> kBlockElements = {
    "p",  "div", "br", "li",    "tr", "h1", "h2",         "h3",
    "h4", "h5",  "h6", "table", "ul", "ol", "blockquote", "section"};

// The letters and digits after an optional '/', lower-cased: "/TD class=x" gives "td", "br/" gives
// "br", and "!DOCTYPE html" gives an empty name that is in neither table. The tag must not be
// empty, because front() is read.
std::string tagName(std::string_view tag) {
    std::size_t at = tag.front() == '/' ? 1 : 0;
    std::size_t end = at;
    while (end < tag.size() &&
           ((tag[end] >= 'a' && tag[end] <= 'z') || (tag[end] >= 'A' && tag[end] <= 'Z') ||
            (tag[end] >= '0' && tag[end] <= '9'))) {
        ++end;
    }
    return asciiLower(tag.substr(at, end - at));
}

template <std::size_t N>
bool isOneOf(const std::string& name, const std::array<std::string_view, N>& names) {
    for (std::string_view known : names) {
        if (name == known) {
            return true;
        }
    }
    return false;
}

void appendCodePoint(std::uint32_t point, std::string& out) {
    // Zero, values past the Unicode range and surrogate halves become the replacement character
    // U+FFFD.
    if (point == 0 || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        point = 0xFFFD;
    }
    appendUtf8(point, out);
}

// Decodes the reference at `at` (which holds '&') and returns how many bytes it used, or 0
// when it is not one this function knows (the '&' then stays as it is).
std::size_t decodeReference(std::string_view html, std::size_t at, std::string& out) {
    const std::size_t end = html.find(';', at);
    // At most ten bytes from '&' to ';' are accepted, so a stray '&' followed much later by a ';'
    // stays as text.
    if (end == std::string_view::npos || end - at > 10) {
        return 0;
    }
    const std::string_view name = html.substr(at + 1, end - at - 1);
    static const std::array<std::pair<std::string_view, std::string_view>, 6> named = {
        {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}}};
    for (const auto& [entity, text] : named) {
        if (name == entity) {
            out += text;
            return end - at + 1;
        }
    }
    if (name.size() >= 2 && name.front() == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        std::uint32_t point = 0;
        const auto [stop, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), point, hex ? 16 : 10);
        // The digits must make up the whole name and fit in 32 bits: "&#65;" and "&#x41;" both
        // give "A", while "&#6a;" or an overflowing number returns 0.
        if (error == std::errc() && stop == digits.data() + digits.size()) {
            appendCodePoint(point, out);
            return end - at + 1;
        }
    }
    return 0;
}

// Where "</name" starts, in any letter case, or the end of the text.
std::size_t findEndTag(std::string_view html, std::size_t from, const std::string& name) {
    const std::string wanted = "</" + name;
    for (std::size_t at = html.find("</", from); at != std::string_view::npos;
         at = html.find("</", at + 2)) {
        // Only the first characters are compared, so "</SCRIPT>" and "</script >" both match. With
        // no end tag, the returned end of the text hides everything that follows.
        if (asciiLower(html.substr(at, wanted.size())) == wanted) {
            return at;
        }
    }
    return html.size();
}

} // namespace

std::string htmlToText(std::string_view html) {
    std::string out;
    std::size_t at = 0;
    while (at < html.size()) {
        if (html[at] == '<') {
            if (html.substr(at, 4) == "<!--") {
                const std::size_t close = html.find("-->", at + 4);
                at = close == std::string_view::npos ? html.size() : close + 3;
                continue;
            }
            const std::size_t close = html.find('>', at);
            if (close == std::string_view::npos) {
                break;
            }
            const std::string_view tag = html.substr(at + 1, close - at - 1);
            at = close + 1;
            if (tag.empty()) {
                continue;
            }
            const std::string name = tagName(tag);
            if (tag.front() != '/' && isOneOf(name, kHiddenElements)) {
                // Skip to the matching end tag, whatever is inside.
                at = findEndTag(html, at, name);
            } else if (isOneOf(name, kBlockElements)) {
                out += "\n\n";
            }
            continue;
        }
        if (html[at] == '&') {
            const std::size_t used = decodeReference(html, at, out);
            if (used > 0) {
                at += used;
                continue;
            }
        }
        out += html[at] == '\n' || html[at] == '\r' || html[at] == '\t' ? ' ' : html[at];
        ++at;
    }
    return out;
}

} // namespace tarnwick::service
