#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::service {

// A summary keeps at most this many sentences and this many characters in all, bullets
// and line breaks included: it must stay well below the 700 characters from which the app
// finds a message worth summarising, and fit the app's summary box.
inline constexpr std::size_t kSummarySentences = 3;
inline constexpr std::size_t kSummaryCharacters = 700;

// The sentences of a message's plain text, in order. Quoted lines ("> ..."), the signature
// after "-- " and the quoted history after "On ... wrote:" are not the message's own words
// and are left out. Lines that a mail program wrapped are joined; short lines such as a
// greeting, and list items, stand on their own.
std::vector<std::string> splitSentences(std::string_view text);

// An extractive summary: the sentences that best cover the message's content words, those
// that the subject and the text use more than once, the subject's counting twice (every
// word, when none repeats). Picks
// are greedy, each favouring words the earlier picks did not cover; the kept sentences
// appear in the order they have in the message. Empty when the text has no sentence.
std::vector<std::string> summarize(std::string_view subject, std::string_view text);

// The sentences as the app shows a summary: one "• " line each.
std::string bulletList(const std::vector<std::string>& sentences);

// A bullet list as it came back from the translator: one blank after each bullet, no
// blank lines, no blanks at line ends (dropped words leave theirs behind).
std::string tidyBulletList(std::string_view list);

} // namespace tarnwick::service
