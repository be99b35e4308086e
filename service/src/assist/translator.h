#pragma once

#include "assist/translation_modes.h"

#include <chrono>
#include <optional>
#include <string>

namespace tarnwick::service {

// Where the translation engine lives, and how long one request may take in all: a little
// under the app's own limits (90 s for a summary, 170 s for a translation).
namespace translation_setup {
inline constexpr const char* program = "apertium";
// The translator's data: its directions are the "*.mode" files in modes/ under it.
inline constexpr const char* dataDirectory = "/usr/share/apertium";
inline constexpr std::chrono::seconds summaryBudget{80};
inline constexpr std::chrono::seconds translationBudget{150};
} // namespace translation_setup

enum class TextFormat { Plain, Html };

using Deadline = std::chrono::steady_clock::time_point;

// How a message gets into the language asked for: `mode` is absent when it is already in it.
struct Direction {
    std::string from;
    std::string to;
    std::optional<std::string> mode;
};

// Machine translation through Apertium's command line, one child process per text. Every
// failure is thrown as an ApiError with a sentence for the user.
class Translator {
public:
    Translator(std::string program, std::string dataDirectory);

    // Chooses the direction into `language` (an English name or a code) for a message whose
    // text starts with `sample`: the message's language is the one among those that can be
    // translated into `language` (and `language` itself) whose dictionaries know most of
    // the sample's words.
    Direction chooseDirection(const std::string& sample, const std::string& language,
                              Deadline deadline) const;

    // The text translated along the direction; HTML keeps its markup. Blank text and text
    // already in the language come back as they are.
    std::string translate(const Direction& direction, const std::string& text, TextFormat format,
                          Deadline deadline) const;

private:
    std::string run(const std::string& mode, const std::string& text, TextFormat format,
                    bool markUnknown, Deadline deadline) const;
    double unknownShare(const std::string& mode, const std::string& sample,
                        Deadline deadline) const;

    std::string program_;
    std::string dataDirectory_;
};

// Replaces every byte that is not part of valid UTF-8 with U+FFFD: the translator silently
// cuts text off at the first bad byte.
std::string validUtf8(const std::string& text);

} // namespace tarnwick::service
