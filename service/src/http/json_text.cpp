/*
 * Appends JSON text to one string. Before each item, separate adds a comma only when the previous
 * item was a value or a closed bracket; open and key clear that flag, so a first member and the
 * value after a key get none. Texts and keys go through escaped, which checks non-ASCII bytes with
 * sequenceLength. Calls are not checked for nesting: the caller pairs each begin with its end and
 * puts a key before each object member.
 */
#include "http/json_text.h"

#include <charconv>

namespace tarnwick::service {

namespace {

// The bytes written in place of each broken UTF-8 sequence.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at the start of `text`, or of its longest valid
// beginning as a negative number (-1 for a byte that starts nothing).
int sequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // text must not be empty; escaped calls this only at a byte it has not yet consumed.
    const unsigned char lead = byte(0);
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    // Leads 0xC0, 0xC1, 0xF5 to 0xFF and bare continuation bytes all take the -1 case.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // These narrowed second-byte ranges turn away overlong forms, UTF-16 surrogates and code
        // points past U+10FFFF.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        // A sequence cut off by the end of the text is broken too. For E2 82 followed by 'A' this
        // returns -2: the caller writes one replacement for the two bytes, then copies 'A'
        // normally.
        const bool fits = static_cast<std::size_t>(i) < text.size() &&
                          byte(i) >= (i == 1 ? low : 0x80) && byte(i) <= (i == 1 ? high : 0xBF);
        if (!fits) {
            return -i;
        }
    }
    return length;
}

} // namespace

void JsonText::separate() {
    if (needsComma_) {
        out_ += ',';
    }
}

void JsonText::open(char bracket) {
    separate();
    out_ += bracket;
    needsComma_ = false;
}

void JsonText::close(char bracket) {
    out_ += bracket;
    needsComma_ = true;
}

void JsonText::key(std::string_view name) {
    separate();
    escaped(name);
    out_ += ':';
    needsComma_ = false;
}

void JsonText::string(std::string_view value) {
    separate();
    escaped(value);
    needsComma_ = true;
}

void JsonText::integer(std::int64_t value) {
    separate();
    // 24 bytes hold the longest int64 text, which is 20 characters.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, end);
    needsComma_ = true;
}

void JsonText::boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
    needsComma_ = true;
}

void JsonText::null() {
    separate();
    out_ += "null";
    needsComma_ = true;
}

void JsonText::escaped(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_.reserve(out_.size() + value.size() + 2);
    out_ += '"';
    std::size_t plain = 0; // the start of the bytes not yet copied
    std::size_t i = 0;
    while (i < value.size()) {
        const auto c = static_cast<unsigned char>(value[i]);
        // Printable ASCII other than quote and backslash, 0x7F included, stays in the pending run
        // and is copied later in one piece.
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        out_.append(value.data() + plain, i - plain);
        if (c >= 0x80) {
            const int length = sequenceLength(value.substr(i));
            if (length > 0) {
                out_.append(value.data() + i, static_cast<std::size_t>(length));
            } else {
                out_ += kReplacement;
            }
            i += static_cast<std::size_t>(length > 0 ? length : -length);
        } else {
            out_ += '\\';
            switch (c) {
            case '"':
            case '\\':
                out_ += static_cast<char>(c);
                break;
            case '\b':
                out_ += 'b';
                break;
            case '\f':
                out_ += 'f';
                break;
            case '\n':
                out_ += 'n';
                break;
            case '\r':
                out_ += 'r';
                break;
            case '\t':
                out_ += 't';
                break;
            default:
                out_ += "u00";
                out_ += kHex[c >> 4];
                out_ += kHex[c & 0xF];
            }
            ++i;
        }
        plain = i;
    }
    out_.append(value.data() + plain, value.size() - plain);
    out_ += '"';
}

} // namespace tarnwick::service
