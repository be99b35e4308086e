/*
 * Builds an extractive summary of a mail body. splitSentences cuts the text into paragraphs,
 * stopping at a signature or quoted history and dropping quoted lines, and then cuts those into
 * sentences. summarize weights content words by how often the subject and body use them. It then
 * greedily picks up to kSummarySentences sentences whose bulleted lines fit in kSummaryCharacters,
 * and returns them in text order. bulletList lays sentences out in the same "• " layout that pick
 * budgets for, and tidyBulletList brings an existing bullet list to that form.
 */
#include "assist/summary.h"

#include "assist/words.h"
#include "util/text_util.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace tarnwick::service {

namespace {

// A line shorter than this ends its paragraph, so the next line starts a segment of its own.
constexpr std::size_t kShortLine = 40;           // characters; greetings and sign-offs
constexpr std::size_t kFewestWords = 4;          // "Hi Anna," and "Thanks!" are never picked
constexpr std::size_t kFewestUnspacedChars = 10; // the same for Chinese and Japanese
constexpr std::string_view kBullet = "• ";
constexpr std::string_view kEllipsis = "…";

// Compared lower-cased and without the final dot; "e.g" keeps its inner dot because the word is
// taken back to the preceding blank.
constexpr std::array<std::string_view, 15> kAbbreviations = {"mr",     "mrs", "ms",  "dr",  "prof",
                                                             "st",     "vs",  "e.g", "i.e", "cf",
                                                             "approx", "no",  "fig", "jr",  "sr"};

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool isBlank(char32_t point) {
    return point == ' ' || point == '\t' || point == '\r' || point == '\n' || point == 0xA0 ||
           point == 0x3000;
}

// Where the message's own text ends and a signature or the quoted history begins.
bool endsOwnText(std::string_view raw, std::string_view line) {
    // The "-- " signature line is checked before trimming, which would strip its space; "On ...
    // wrote:" is the usual header of quoted history.
    return raw == "-- " || line == "--" || startsWith(line, "-----Original Message") ||
           (startsWith(line, "On ") && line.ends_with("wrote:"));
}

bool isListItem(std::string_view line) {
    if (startsWith(line, "- ") || startsWith(line, "* ") || startsWith(line, kBullet)) {
        return true;
    }
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
        ++digits;
    }
    // Digits, then '.' or ')', then a space with more text after it: "12) Call" is an item, while
    // a bare "1." is not.
    return digits > 0 && digits + 1 < line.size() && (line[digits] == '.' || line[digits] == ')') &&
           line[digits + 1] == ' ';
}

// Paragraphs and stand-alone lines, each as one line of text.
std::vector<std::string> segments(std::string_view text) {
    std::vector<std::string> found;
    std::string current;
    bool previousShort = false;
    const auto flush = [&] {
        if (!current.empty()) {
            found.push_back(std::move(current));
            current.clear();
        }
    };
    std::size_t start = 0;
    // The <= lets the text after the last line break, even when empty, be read as one more line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        std::string_view raw = text.substr(start, end - start);
        if (raw.ends_with('\r')) {
            raw.remove_suffix(1);
        }
        start = end + 1;
        const std::string line = trim(raw);
        if (endsOwnText(raw, line)) {
            break;
        }
        if (line.empty() || line.front() == '>') {
            flush();
        } else if (current.empty() || previousShort || isListItem(line)) {
            flush();
            current = line;
        } else {
            current += ' ';
            current += line;
        }
        previousShort = characterCount(line) < kShortLine;
    }
    flush();
    return found;
}

bool endsWithoutBlank(char32_t point) {
    return point == 0x3002 || point == 0xFF01 || point == 0xFF1F; // 。！？
}

bool isTerminator(char32_t point) {
    return point == '.' || point == '!' || point == '?' || point == 0x2026 || point == 0x061F ||
           point == 0x0964 || endsWithoutBlank(point);
}

bool isCloser(char32_t point) {
    return point == ')' || point == ']' || point == '"' || point == '\'' || point == 0x201D ||
           point == 0x2019 || point == 0xBB || point == 0x300D || point == 0x300F;
}

// "Mr." and "e.g." and initials such as "J." do not end a sentence.
bool isAbbreviation(std::string_view segment, std::size_t dot) {
    std::size_t begin = dot;
    // Walks back from the dot to a blank or '(' to take the whole word. At the first dot of "e.g."
    // the word is "e", an initial; at the second dot it is "e.g", which is in the table.
    while (begin > 0 && !isBlank(static_cast<unsigned char>(segment[begin - 1])) &&
           segment[begin - 1] != '(') {
        --begin;
    }
    const std::string word = asciiLower(segment.substr(begin, dot - begin));
    const bool initial = word.size() == 1 && word[0] >= 'a' && word[0] <= 'z';
    return initial ||
           std::find(kAbbreviations.begin(), kAbbreviations.end(), word) != kAbbreviations.end();
}

void splitSegment(const std::string& segment, std::vector<std::string>& sentences) {
    std::size_t sentenceStart = 0;
    std::size_t at = 0;
    while (at < segment.size()) {
        const CodePoint point = codePointAt(segment, at);
        const std::size_t terminator = at;
        at += point.length;
        if (!isTerminator(point.point)) {
            continue;
        }
        // Further terminators and closing brackets or quotes stay with the sentence, so "Really?!"
        // and 'Stop.")' end after their last mark.
        while (at < segment.size() && (isTerminator(codePointAt(segment, at).point) ||
                                       isCloser(codePointAt(segment, at).point))) {
            at += codePointAt(segment, at).length;
        }
        const bool atEnd = at >= segment.size();
        const CodePoint after = atEnd ? CodePoint{U' ', 0} : codePointAt(segment, at);
        // The full-width marks end a sentence with no blank needed after them; the other marks
        // must pass the checks below.
        if (!endsWithoutBlank(point.point)) {
            // A mark not followed by a blank stays inside the sentence, as in "3.5" or
            // "example.com"; the end of the segment counts as a blank.
            if (!isBlank(after.point)) {
                continue;
            }
            if (point.point == '.' && isAbbreviation(segment, terminator)) {
                continue;
            }
            // "approx. five": a lower-case word after the full stop goes on the sentence.
            std::size_t next = at;
            while (next < segment.size() && isBlank(codePointAt(segment, next).point)) {
                next += codePointAt(segment, next).length;
            }
            if (point.point == '.' && next < segment.size() && segment[next] >= 'a' &&
                segment[next] <= 'z') {
                continue;
            }
        }
        std::string sentence =
            trim(std::string_view(segment).substr(sentenceStart, at - sentenceStart));
        if (!sentence.empty()) {
            sentences.push_back(std::move(sentence));
        }
        sentenceStart = at;
    }
    // Text after the last terminator, such as a line with no final full stop, becomes a sentence
    // of its own.
    std::string rest = trim(std::string_view(segment).substr(sentenceStart));
    if (!rest.empty()) {
        sentences.push_back(std::move(rest));
    }
}

bool hasUnspacedScript(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint point = codePointAt(text, at);
        // The kana ranges and the main CJK ideograph range.
        if ((point.point >= 0x3040 && point.point <= 0x30FF) ||
            (point.point >= 0x4E00 && point.point <= 0x9FFF)) {
            return true;
        }
        at += point.length;
    }
    return false;
}

// A sentence too long for a summary on its own keeps its beginning, cut at a blank.
std::string fitted(const std::string& sentence, std::size_t maxCharacters) {
    if (characterCount(sentence) <= maxCharacters) {
        return sentence;
    }
    std::size_t at = 0;
    std::size_t lastBlank = 0;
    // Keeps at most maxCharacters - 1 code points so that the ellipsis still fits, and cuts at the
    // last blank seen. With a limit of 10, "aaaa bbbb cccc" scans "aaaa bbbb" and becomes "aaaa…".
    // A blank at position 0 is ignored; with no other blank, the cut falls mid-word.
    for (std::size_t count = 0; count + 1 < maxCharacters && at < sentence.size(); ++count) {
        const CodePoint point = codePointAt(sentence, at);
        if (isBlank(point.point)) {
            lastBlank = at;
        }
        at += point.length;
    }
    return trim(std::string_view(sentence).substr(0, lastBlank > 0 ? lastBlank : at)) +
           std::string(kEllipsis);
}

struct Candidate {
    std::string text;
    std::vector<std::string> words; // distinct content words
    std::size_t characters = 0;
    // False for sentences too short to be picked, unless no sentence of the text qualifies.
    bool eligible = false;
};

std::vector<Candidate> candidatesOf(std::string_view text,
                                    std::unordered_map<std::string, double>& weights) {
    std::vector<Candidate> candidates;
    for (const std::string& sentence : splitSentences(text)) {
        Candidate candidate;
        // The bullet's own characters are taken from the budget, so any single fitted sentence
        // fits as a bullet line.
        candidate.text = fitted(sentence, kSummaryCharacters - characterCount(kBullet));
        candidate.characters = characterCount(candidate.text);
        std::unordered_set<std::string> seen;
        for (std::string& word : contentWords(sentence)) {
            // Every occurrence adds to the shared weight, while the candidate lists each word only
            // once.
            weights[word] += 1;
            if (seen.insert(word).second) {
                candidate.words.push_back(std::move(word));
            }
        }
        candidate.eligible =
            wordsOf(sentence).size() >= kFewestWords ||
            (hasUnspacedScript(sentence) && candidate.characters >= kFewestUnspacedChars);
        candidates.push_back(std::move(candidate));
    }
    // When no sentence is long enough, all of them become eligible so that a short message still
    // gets a summary.
    if (std::none_of(candidates.begin(), candidates.end(),
                     [](const Candidate& c) { return c.eligible; })) {
        for (Candidate& candidate : candidates) {
            candidate.eligible = true;
        }
    }
    return candidates;
}

// Greedy picks, best first: each sentence scores the weights of its distinct words, words
// that earlier picks already cover at half weight, so the next pick favours what is not yet
// said; the square root of its word count keeps long sentences from always winning.
std::vector<std::size_t> pick(const std::vector<Candidate>& candidates,
                              const std::unordered_map<std::string, double>& weights) {
    std::vector<std::size_t> picked;
    std::unordered_set<std::string> covered;
    std::size_t used = 0;
    while (picked.size() < kSummarySentences) {
        std::optional<std::size_t> best;
        double bestGain = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const Candidate& candidate = candidates[i];
            // The cost matches bulletList: a line break before every line but the first, then the
            // bullet, then the text.
            const std::size_t cost =
                (picked.empty() ? 0 : 1) + characterCount(kBullet) + candidate.characters;
            if (!candidate.eligible || candidate.words.empty() ||
                used + cost > kSummaryCharacters ||
                std::find(picked.begin(), picked.end(), i) != picked.end()) {
                continue;
            }
            double gain = 0;
            for (const std::string& word : candidate.words) {
                const auto weight = weights.find(word);
                if (weight != weights.end()) {
                    // Words missing from the weights add nothing; in the map of repeated words,
                    // words used once are missing.
                    gain += covered.contains(word) ? weight->second / 2 : weight->second;
                }
            }
            gain /= std::sqrt(static_cast<double>(candidate.words.size()));
            // The comparison is strict: on a tie the earlier sentence stays, and a sentence that
            // gains nothing is never picked, which ends the loop.
            if (gain > bestGain) {
                bestGain = gain;
                best = i;
            }
        }
        if (!best) {
            break;
        }
        picked.push_back(*best);
        covered.insert(candidates[*best].words.begin(), candidates[*best].words.end());
        used +=
            (picked.size() == 1 ? 0 : 1) + characterCount(kBullet) + candidates[*best].characters;
    }
    return picked;
}

} // namespace

std::vector<std::string> splitSentences(std::string_view text) {
    std::vector<std::string> sentences;
    for (const std::string& segment : segments(text)) {
        splitSegment(segment, sentences);
    }
    return sentences;
}

std::vector<std::string> summarize(std::string_view subject, std::string_view text) {
    std::unordered_map<std::string, double> counts;
    // The subject names the topic: its words count twice.
    for (std::string& word : contentWords(subject)) {
        counts[word] += 2;
    }
    const std::vector<Candidate> candidates = candidatesOf(text, counts);
    // The message's content is what it says more than once; with no word repeated, every
    // word counts.
    std::unordered_map<std::string, double> repeated;
    // A word once in the subject and once in the body counts 2 + 1 = 3 and weighs 2; a body word
    // used twice weighs 1; a word used once is left out.
    for (const auto& [word, count] : counts) {
        if (count > 1) {
            repeated[word] = count - 1;
        }
    }
    std::vector<std::size_t> picked = pick(candidates, repeated);
    // No repeated word lies in a sentence that can be picked, so the plain counts are used
    // instead.
    if (picked.empty()) {
        picked = pick(candidates, counts);
    }
    if (picked.empty() && !candidates.empty()) {
        // Nothing but function words ("Yes, we will."): the first sentence stands for them.
        picked.push_back(0);
    }
    // Picks come best first; sorting by index gives the summary back in the order of the text.
    std::sort(picked.begin(), picked.end());
    std::vector<std::string> summary;
    for (std::size_t i : picked) {
        summary.push_back(candidates[i].text);
    }
    return summary;
}

std::string tidyBulletList(std::string_view list) {
    std::string tidy;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('\n', start);
        end = end == std::string_view::npos ? list.size() : end;
        std::string line = trim(list.substr(start, end - start));
        start = end + 1;
        // The bullet without its trailing space, so "•Item" and "•   Item" both become "• Item";
        // other lines are kept trimmed, and blank lines are dropped.
        const std::string_view mark = kBullet.substr(0, kBullet.size() - 1);
        if (line.starts_with(mark)) {
            line = std::string(kBullet) + trim(std::string_view(line).substr(mark.size()));
        }
        if (!line.empty()) {
            tidy += tidy.empty() ? "" : "\n";
            tidy += line;
        }
    }
    return tidy;
}

// Sentences become "• " lines joined by single line breaks, with no break at the end; no sentences
// give an empty string.
std::string bulletList(const std::vector<std::string>& sentences) {
    std::string list;
    for (const std::string& sentence : sentences) {
        if (!list.empty()) {
            list += '\n';
        }
        list += kBullet;
        list += sentence;
    }
    return list;
}

} // namespace tarnwick::service
