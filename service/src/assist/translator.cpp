/*
 * Runs Apertium as a child process, first to tell which language a message is in and then to
 * translate it. chooseDirection reads the installed modes and resolves the language asked for. It
 * then runs every candidate source mode on the sample in parallel with unknown words marked, and
 * the mode with the smallest share of marked words gives the direction. translate runs that
 * direction's mode without marks, and for plain text it puts back the original's outer blanks.
 * Every run goes through run, which builds the command line, and through checkOutcome, which turns
 * each failure into an ApiError with a status and a sentence for the user.
 */
#include "assist/translator.h"

#include "assist/child_process.h"
#include "assist/languages.h"
#include "http/api_error.h"
#include "util/text_util.h"

#include <algorithm>
#include <future>

namespace tarnwick::service {

namespace {

// Above this share of words unknown to a language's dictionaries, the text is not in it.
constexpr double kMostUnknownInLanguage = 0.5;

bool isBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// An empty string counts as blank, because all_of is true on an empty range.
bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), isBlankChar);
}

bool sameName(const std::string& a, const std::string& b) {
    return asciiLower(a) == asciiLower(b);
}

// Each target language appears once, sorted, for the "can translate into" sentence of the error
// messages.
std::vector<std::string> targetsOf(const std::vector<TranslationMode>& modes) {
    std::vector<std::string> names;
    for (const auto& mode : modes) {
        if (std::find(names.begin(), names.end(), mode.to) == names.end()) {
            names.push_back(mode.to);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The name the installed modes use for what the client asked for, or "" when none does.
std::string resolveLanguage(const std::string& asked, const std::vector<TranslationMode>& modes) {
    // A name or code that findLanguage knows wins. Otherwise a case-insensitive match against the
    // names the modes carry still lets a language without a known name be asked for.
    if (const Language* known = findLanguage(asked)) {
        return std::string(known->name);
    }
    for (const auto& mode : modes) {
        for (const std::string& name : {mode.from, mode.to}) {
            if (sameName(name, asked)) {
                return name;
            }
        }
    }
    return {};
}

// Words of the marked translation that the dictionaries did not know begin with "*".
double shareOfUnknownWords(const std::string& marked) {
    std::size_t words = 0;
    std::size_t unknown = 0;
    std::size_t i = 0;
    while (i < marked.size()) {
        while (i < marked.size() && isBlankChar(marked[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < marked.size() && !isBlankChar(marked[i])) {
            ++i;
        }
        if (i > start) {
            ++words;
            unknown += marked[start] == '*' ? 1 : 0;
        }
    }
    // For "*hola mundo *foo" there are 3 words and 2 unknown ones, so the share is about 0.67.
    // Output without any word counts as wholly unknown (1.0), so it can never pass for the
    // message's language.
    return words == 0 ? 1.0 : static_cast<double>(unknown) / static_cast<double>(words);
}

// The translation with the blanks at its start and end that the original had there.
std::string sameOuterBlanks(const std::string& original, const std::string& translated) {
    // For the original "  Hello\n" and the translation "Hola ", the result is "  Hola\n": the
    // translation as trim leaves it, between the original's leading and trailing blanks.
    const std::size_t lead = original.find_first_not_of(" \t\r\n\f");
    const std::size_t trail = original.find_last_not_of(" \t\r\n\f");
    // An all-blank original is returned as it is, since it has no text to place between its
    // blanks.
    if (lead == std::string::npos) {
        return original;
    }
    return original.substr(0, lead) + trim(translated) + original.substr(trail + 1);
}

void checkOutcome(const ChildResult& result, const std::string& input) {
    // The checks run in this order: a child that never started gives 503, a timeout gives 504, and
    // anything else that went wrong gives 500.
    if (!result.started) {
        throw ApiError(503, "Translation is not installed on this Tarnwick service.");
    }
    if (result.timedOut) {
        throw ApiError(504, "Translating this message took too long. Try again.");
    }
    // The HTML pipeline exits 0 even when a stage failed, leaving its output empty.
    if (result.tooLarge || result.exitCode != 0 || !result.err.empty() ||
        (result.out.empty() && !isBlank(input))) {
        throw ApiError(500, "The translator could not handle this message. Try again.");
    }
}

} // namespace

std::string validUtf8(const std::string& text) {
    static const std::string kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte fixes the sequence length. Continuation bytes, the overlong leads 0xC0 and
        // 0xC1, and 0xF5 and up get 0, so they are always replaced.
        std::size_t length = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        if (valid && length >= 3) {
            // No overlong forms, no surrogates, nothing above U+10FFFF.
            const auto second = static_cast<unsigned char>(text[i + 1]);
            valid = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second > 0x9F) &&
                    !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second > 0x8F);
        }
        if (valid) {
            out.append(text, i, length);
            i += length;
        } else {
            // Each bad byte gets its own U+FFFD and the scan resumes at the next byte. So
            // "\xE2\x82a" becomes two replacements followed by "a".
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

Translator::Translator(std::string program, std::string dataDirectory)
    : program_(std::move(program)), dataDirectory_(std::move(dataDirectory)) {}

std::string Translator::run(const std::string& mode, const std::string& text, TextFormat format,
                            bool markUnknown, Deadline deadline) const {
    // The command is "program -d <data> -f html|txt [-u] mode", and the text goes to runChild as
    // its input. Apertium's -u drops the "*" marks on unknown words; unknownShare leaves it off so
    // that it can count them.
    std::vector<std::string> argv = {program_, "-d", dataDirectory_, "-f",
                                     format == TextFormat::Html ? "html" : "txt"};
    if (!markUnknown) {
        argv.push_back("-u");
    }
    argv.push_back(mode);
    const ChildResult result = runChild(argv, text, deadline);
    checkOutcome(result, text);
    return result.out;
}

double Translator::unknownShare(const std::string& mode, const std::string& sample,
                                Deadline deadline) const {
    return shareOfUnknownWords(run(mode, sample, TextFormat::Plain, true, deadline));
}

Direction Translator::chooseDirection(const std::string& sample, const std::string& language,
                                      Deadline deadline) const {
    // The modes are read from disk on every call, so a direction installed while the service runs
    // is offered on the next request.
    const auto modes = installedModes(dataDirectory_ + "/modes");
    if (modes.empty()) {
        throw ApiError(503, "Translation is not installed on this Tarnwick service.");
    }
    const std::string available =
        " This service can translate into " + joinNames(targetsOf(modes)) + ".";
    const std::string target = resolveLanguage(language, modes);
    if (target.empty()) {
        throw ApiError(422,
                       "\"" + language + "\" is not a language this service knows." + available);
    }
    struct Candidate {
        std::string language;
        std::string mode;
    };
    // sources holds only real source languages, for the error sentence; candidates may also gain
    // the target itself below.
    std::vector<Candidate> candidates;
    std::vector<std::string> sources;
    for (const auto& mode : modes) {
        if (mode.to == target) {
            candidates.push_back({mode.from, mode.mode});
            sources.push_back(mode.from);
        }
    }
    if (candidates.empty()) {
        throw ApiError(422, "This service cannot translate into " + target + "." + available);
    }
    // A blank sample leaves nothing to measure, so the message is treated as already in the target
    // and no mode is returned.
    if (isBlank(sample)) {
        return {target, target, std::nullopt};
    }
    // Text already in the language is recognised by the modes that translate out of it.
    const auto own = std::find_if(modes.begin(), modes.end(),
                                  [&](const auto& mode) { return mode.from == target; });
    // Only the first mode out of the target is tried. Text already in the target leaves few words
    // unknown to that mode's dictionaries.
    if (own != modes.end()) {
        candidates.push_back({target, own->mode});
    }
    const std::string clean = validUtf8(sample);
    std::vector<std::future<double>> shares;
    for (const Candidate& candidate : candidates) {
        // Each candidate gets its own thread, each running a full translation of the sample. get
        // rethrows an ApiError thrown in a task. Futures from std::async wait for their task when
        // destroyed, so candidate and clean outlive every task even when get throws.
        shares.push_back(std::async(std::launch::async, [this, &candidate, &clean, deadline] {
            return unknownShare(candidate.mode, clean, deadline);
        }));
    }
    std::vector<double> measured;
    for (auto& share : shares) {
        measured.push_back(share.get());
    }
    // min_element keeps the first of equal shares, and the target candidate comes last, so a tie
    // goes to a source language. For example, 0.1 for Spanish and 0.4 for the target gives
    // Spanish.
    const auto best = std::min_element(measured.begin(), measured.end());
    // A best share of 0.6 means no candidate's dictionaries know half of the words, and the
    // request fails with 422.
    if (*best > kMostUnknownInLanguage) {
        throw ApiError(422, "This message does not seem to be in " + joinNames(sources, "or") +
                                (sources.size() == 1 ? ", the only language" : ", the languages") +
                                " this service can translate into " + target + ".");
    }
    const Candidate& chosen = candidates[static_cast<std::size_t>(best - measured.begin())];
    // The target's own candidate won: the text is already in the language, so the direction
    // carries no mode.
    if (chosen.language == target) {
        return {target, target, std::nullopt};
    }
    return {chosen.language, target, chosen.mode};
}

std::string Translator::translate(const Direction& direction, const std::string& text,
                                  TextFormat format, Deadline deadline) const {
    // With no mode, or with blank text, the text comes back unchanged and no process is started.
    if (!direction.mode || isBlank(text)) {
        return text;
    }
    std::string translated = run(*direction.mode, validUtf8(text), format, false, deadline);
    // Only plain text gets its outer blanks restored, taken from the text as given; HTML output is
    // returned as the translator wrote it.
    if (format == TextFormat::Plain) {
        // A dropped word ("I will" becomes "Enviaré") leaves its blank behind at the edges.
        translated = sameOuterBlanks(text, translated);
    }
    return translated;
}

} // namespace tarnwick::service
