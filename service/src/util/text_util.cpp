/*
 * ASCII-only text helpers for mail addresses, message previews, and HTML and URL output.
 * extractAddresses cuts a run around each '@' using the same character class that looksLikeAddress
 * checks, lower-cases it with asciiLower and keeps the first copy of each address. Bytes above 127
 * pass through lowerChar unchanged.
 */
#include "util/text_util.h"

#include <algorithm>
#include <cctype>

namespace tarnwick::service {

namespace {

bool isSpace(char c) {
    // Vertical tab is not counted as space.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char lowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isAddressChar(char c) {
    return !(isSpace(c) || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c == '(' ||
             c == ')' || c == '[' || c == ']' || c == ':');
}

} // namespace

std::string asciiLower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lowerChar);
    return out;
}

std::string trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && isSpace(text[end - 1])) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string makePreview(std::string_view body, std::size_t maxBytes) {
    std::string out;
    out.reserve(std::min(body.size(), maxBytes + 4));
    bool pendingSpace = false;
    for (char c : body) {
        if (isSpace(c)) {
            // A blank is queued only after some output, so leading spaces vanish, and trailing
            // ones too because no later character comes to emit it.
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) {
            out.push_back(' ');
            pendingSpace = false;
        }
        // Stop only at the start of a UTF-8 sequence, never inside one.
        if (out.size() >= maxBytes && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            break;
        }
        out.push_back(c);
    }
    return out;
}

std::vector<std::string> extractAddresses(std::string_view text) {
    std::vector<std::string> found;
    for (std::size_t at = text.find('@'); at != std::string_view::npos;
         at = text.find('@', at + 1)) {
        std::size_t begin = at;
        while (begin > 0 && isAddressChar(text[begin - 1])) {
            --begin;
        }
        std::size_t end = at + 1;
        while (end < text.size() && isAddressChar(text[end])) {
            ++end;
        }
        std::string candidate = asciiLower(text.substr(begin, end - begin));
        if (looksLikeAddress(candidate) &&
            std::find(found.begin(), found.end(), candidate) == found.end()) {
            found.push_back(std::move(candidate));
        }
        // end is always past at, so the next search starts after this run and a second '@' inside
        // it is not scanned again.
        at = end > at ? end - 1 : at;
    }
    return found;
}

bool looksLikeAddress(std::string_view text) {
    const std::size_t at = text.find('@');
    // Rejects a leading '@', no '@', or more than one.
    if (at == 0 || at == std::string_view::npos || text.find('@', at + 1) != std::string::npos) {
        return false;
    }
    const std::string_view domain = text.substr(at + 1);
    const std::size_t dot = domain.find('.');
    if (dot == 0 || dot == std::string_view::npos || domain.back() == '.') {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) { return isAddressChar(c); });
}

std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string percentEncode(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Bytes are read as unsigned char, the range std::isalnum requires.
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0x0F]);
        }
    }
    return out;
}

bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) {
        return true;
    }
    const auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                                [](char a, char b) { return lowerChar(a) == lowerChar(b); });
    return it != haystack.end();
}

} // namespace tarnwick::service
