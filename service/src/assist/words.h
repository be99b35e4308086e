#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::service {

// The words of a text, lower-cased (ASCII, Latin, Greek and Cyrillic letters), split at
// spaces and punctuation of any script. Chinese and Japanese runs, written without spaces,
// become overlapping pairs of characters, which stand in for their words.
std::vector<std::string> wordsOf(std::string_view text);

// The words that carry a text's content: no function words ("the", "und", "que"), nothing
// shorter than three letters except Chinese and Japanese pairs; English inflections are
// folded ("servers" counts as "server").
std::vector<std::string> contentWords(std::string_view text);

// The code point that starts at byte `at` of UTF-8 text and its length in bytes; a
// malformed byte reads as a blank of length 1.
struct CodePoint {
    char32_t point;
    std::size_t length;
};
CodePoint codePointAt(std::string_view text, std::size_t at);

// Characters (code points) in UTF-8 text.
std::size_t characterCount(std::string_view text);

// Appends the code point in UTF-8.
void appendUtf8(char32_t point, std::string& out);

} // namespace tarnwick::service
