/*
 * Splits UTF-8 text into lowercase words and picks out the content words among them. codePointAt
 * and appendUtf8 decode and encode single code points. wordsOf walks the text one code point at a
 * time: it builds words from word characters, lowers them with a small case table, and turns runs
 * of kana and Han, which have no spaces, into overlapping two-character words. contentWords then
 * drops short words and a fixed multilingual list of function words, and folds English inflections
 * with stem. characterCount counts code points by skipping UTF-8 continuation bytes.
 */
#include "assist/words.h"

#include <algorithm>
#include <unordered_set>

namespace tarnwick::service {

namespace {

// Counted in code points; words from unspaced scripts are exempt.
constexpr std::size_t kShortestContentWord = 3;

} // namespace

// Decodes the code point starting at byte at, which must be below text.size().
CodePoint codePointAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The length comes from the lead's high bits: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx
    // gives 3 and 11110xxx gives 4. A continuation byte, or 0xF8 and up, gives 0.
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    // A bad lead, a sequence cut off by the end of the text, or (below) a missing continuation
    // byte decodes as a one-byte space. The bad byte then separates words, and the scan moves on
    // by one byte.
    if (length == 0 || at + length > text.size()) {
        return {U' ', 1};
    }
    // 0x7F >> length keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For "é" (C3 A9): 0xC3 & 0x1F = 3, and (3 << 6) | 0x29 = 0xE9.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            return {U' ', 1};
        }
        point = (point << 6) | (next & 0x3F);
    }
    return {point, length};
}

// Encodes point as one to four bytes, chosen by the thresholds 0x80, 0x800 and 0x10000.
void appendUtf8(char32_t point, std::string& out) {
    if (point < 0x80) {
        out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (point >> 6)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

namespace {

bool inRange(char32_t point, char32_t first, char32_t last) {
    return point >= first && point <= last;
}

// Kana and Han ideographs: scripts written without spaces between words.
bool isUnspacedScript(char32_t point) {
    return inRange(point, 0x3040, 0x30FF) || inRange(point, 0x3400, 0x4DBF) ||
           inRange(point, 0x4E00, 0x9FFF) || inRange(point, 0xF900, 0xFAFF);
}

bool isWordCharacter(char32_t point) {
    // Among ASCII, only letters and digits are word characters, so all ASCII punctuation separates
    // words; wordsOf handles the apostrophe itself.
    if (point < 0x80) {
        return (point >= '0' && point <= '9') || (point >= 'a' && point <= 'z') ||
               (point >= 'A' && point <= 'Z');
    }
    // Punctuation and symbols of Latin-1, general punctuation, arrows and symbols, CJK
    // punctuation, full-width punctuation, Arabic and Devanagari sentence marks, emoji.
    return !(inRange(point, 0xA0, 0xBF) || point == 0xD7 || point == 0xF7 ||
             inRange(point, 0x2000, 0x2BFF) || inRange(point, 0x3000, 0x303F) ||
             inRange(point, 0xFE30, 0xFE4F) || inRange(point, 0xFF00, 0xFF0F) ||
             inRange(point, 0xFF1A, 0xFF20) || point == 0x060C || point == 0x061B ||
             point == 0x061F || point == 0x06D4 || point == 0x0964 || point == 0x0965 ||
             point >= 0x1F000);
}

char32_t lower(char32_t point) {
    // Upper case is lowered by fixed offsets: +0x20 for ASCII, for Latin-1 À–Þ except ×, for Greek
    // Α–Ω and for Cyrillic А–Я. Ѐ–Џ get +0x50. In Latin Extended-A an even point becomes the next
    // odd one, as Ā becomes ā. Everything else is unchanged.
    if (inRange(point, 'A', 'Z') || (inRange(point, 0xC0, 0xDE) && point != 0xD7) ||
        inRange(point, 0x391, 0x3A9) || inRange(point, 0x410, 0x42F)) {
        return point + 0x20;
    }
    if (inRange(point, 0x400, 0x40F)) {
        return point + 0x50;
    }
    if (inRange(point, 0x100, 0x17F) && point % 2 == 0) {
        return point + 1;
    }
    return point;
}

// A run becomes overlapping pairs, so ABC gives AB and BC, and a run of n > 1 characters gives n −
// 1 words. A single character stands alone.
void emitPairs(const std::u32string& run, std::vector<std::string>& words) {
    if (run.size() == 1) {
        words.emplace_back();
        appendUtf8(run[0], words.back());
        return;
    }
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
        words.emplace_back();
        appendUtf8(run[i], words.back());
        appendUtf8(run[i + 1], words.back());
    }
}

// Built once on first use. The entries are lowercase because they are looked up after wordsOf has
// lowered the words, and repeated entries collapse in the set.
const std::unordered_set<std::string_view>& functionWords() {
    // English first, then the commonest of the other languages the demo mail and the
    // translator cover, so their function words do not pass for content either.
    static const std::unordered_set<std::string_view> words = {
        "the", "and", "for", "are", "but", "not", "you", "your", "yours", "all", "any", "can",
        "had", "her", "was", "one", "our", "ours", "out", "has", "have", "him", "his", "how", "its",
        "may", "new", "now", "old", "see", "two", "way", "who", "did", "get", "got", "let", "say",
        "she", "too", "use", "that", "with", "this", "they", "them", "their", "theirs", "there",
        "then", "than", "from", "what", "when", "where", "which", "while", "will", "would", "could",
        "should", "shall", "might", "must", "been", "being", "were", "into", "onto", "upon",
        "about", "above", "after", "again", "against", "also", "just", "because", "before", "below",
        "between", "both", "does", "doing", "done", "down", "during", "each", "few", "further",
        "here", "hers", "herself", "himself", "itself", "myself", "yourself", "ourselves",
        "themselves", "more", "most", "much", "many", "very", "only", "other", "over", "own",
        "same", "some", "such", "these", "those", "through", "under", "until", "why", "whom",
        "whose", "why", "yes", "yet", "off", "once", "like", "well", "still", "even", "ever",
        "every", "either", "neither", "nor", "don", "doesn", "didn", "isn", "aren", "wasn", "weren",
        "won", "can't", "cannot", "let's", "i'm", "i've", "i'll", "i'd", "we're", "we've", "we'll",
        "it's", "that's", "there's", "what's", "please", "thanks", "thank", "hello", "dear",
        "regards", "best", "cheers", "also", "really", "since", "though", "although", "whether",
        "within", "without", "across", "along", "around", "among", "toward", "towards", "via",
        "per", "etc",
        // Spanish, Portuguese, Catalan
        "que", "los", "las", "una", "uno", "unos", "unas", "del", "por", "para", "con", "sin",
        "como", "pero", "más", "mas", "muy", "este", "esta", "esto", "estos", "estas", "ese", "esa",
        "eso", "sus", "les", "nos", "han", "hay", "ser", "son", "está", "están", "fue", "entre",
        "sobre", "también", "cuando", "donde", "porque", "não", "uma", "dos", "das", "com", "pelo",
        "pela", "mais", "seu", "sua", "ele", "ela", "são", "está", "amb", "per", "els", "més",
        "però",
        // French
        "les", "des", "une", "est", "pas", "pour", "dans", "par", "sur", "avec", "qui", "que",
        "mais", "ses", "son", "sont", "aux", "ces", "cette", "nous", "vous", "ils", "elle", "leur",
        "leurs", "été", "être", "avoir", "fait", "comme", "plus", "très", "aussi",
        // German
        "der", "die", "das", "und", "ist", "nicht", "ein", "eine", "einen", "einem", "einer", "mit",
        "auf", "für", "von", "dem", "den", "des", "sich", "auch", "wir", "ihr", "sie", "ich", "bei",
        "aus", "noch", "nach", "wie", "wird", "werden", "sind", "war", "hat", "haben", "aber",
        "oder", "dass", "zum", "zur", "über",
        // Italian
        "che", "per", "non", "una", "con", "del", "della", "delle", "dei", "gli", "sono", "alla",
        "anche", "come", "più", "questo", "questa"};
    return words;
}

bool isAscii(const std::string& word) {
    return std::all_of(word.begin(), word.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// English inflections folded together, so that "servers" and "server", "quarterly" and
// "quarter", "meeting" and "meet" count as one word. Deliberately light: only suffixes that
// leave a stem of at least four letters (three for a plural "s").
std::string stem(std::string word) {
    // Non-ASCII words are left as they are.
    if (!isAscii(word)) {
        return word;
    }
    // strip removes suffix only when at least shortest characters remain, then appends
    // replacement.
    const auto strip = [&word](std::string_view suffix, std::size_t shortest,
                               std::string_view replacement = {}) {
        if (word.size() >= suffix.size() + shortest && word.ends_with(suffix)) {
            word.resize(word.size() - suffix.size());
            word += replacement;
            return true;
        }
        return false;
    };
    // Only the first matching suffix is removed: "parties" becomes "party", "meeting" becomes
    // "meet", "quarterly" becomes "quarter" and "worked" becomes "work". "sing" and "bed" are too
    // short for their suffix and stay as they are.
    if (strip("ies", 3, "y") || strip("ing", 4) || strip("ly", 4) || strip("ed", 4)) {
        return word;
    }
    // "class" keeps its "s", "servers" becomes "server", and "bus" is too short to lose one.
    if (!word.ends_with("ss")) {
        strip("s", 3);
    }
    return word;
}

} // namespace

std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    std::u32string unspaced;
    // At most one of word and unspaced is non-empty at a time, because each branch below empties
    // the other first.
    const auto flush = [&] {
        if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
        if (!unspaced.empty()) {
            emitPairs(unspaced, words);
            unspaced.clear();
        }
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const CodePoint next = codePointAt(text, at);
        at += next.length;
        if (isUnspacedScript(next.point)) {
            if (!word.empty()) {
                words.push_back(std::move(word));
                word.clear();
            }
            unspaced.push_back(next.point);
        } else if (isWordCharacter(next.point) ||
                   (next.point == '\'' && !word.empty() && at < text.size() &&
                    isWordCharacter(codePointAt(text, at).point))) {
            if (!unspaced.empty()) {
                emitPairs(unspaced, words);
                unspaced.clear();
            }
            appendUtf8(lower(next.point), word);
        } else {
            flush();
        }
    }
    // The last word or run ends with the text.
    flush();
    return words;
}

std::vector<std::string> contentWords(std::string_view text) {
    std::vector<std::string> content;
    for (std::string& word : wordsOf(text)) {
        // word is non-empty here, so reading its first code point stays in range; a pair from an
        // unspaced run begins with such a character.
        const auto first = codePointAt(word, 0).point;
        // Pairs of kana or Han pass whatever their length; other words need three code points, so
        // "on" and "go" drop out.
        const bool longEnough =
            isUnspacedScript(first) || characterCount(word) >= kShortestContentWord;
        // Function words are looked up before stemming, in the lowercase that wordsOf leaves; only
        // content words are stemmed.
        if (longEnough && !functionWords().contains(word)) {
            content.push_back(stem(std::move(word)));
        }
    }
    return content;
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    // Counts every byte that is not a continuation byte (10xxxxxx): "née" has 4 bytes and 3
    // characters.
    for (char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

} // namespace tarnwick::service
