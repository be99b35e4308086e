/*
 * Turns the translator's installed mode names into language-pair directions. installedModes
 * collects the base names of the "*.mode" files in a directory and hands them to modesFromNames.
 * modesFromNames parses each name with parseModeName, maps its two codes to names with
 * languageName, and keeps one mode per pair of names.
 */
#include "assist/translation_modes.h"

#include "assist/languages.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace tarnwick::service {

namespace {

constexpr std::string_view kModeSuffix = ".mode";

// Two or three lowercase ASCII letters: "en" and "eng" pass; "EN", "e" and "es1" do not.
bool isCode(std::string_view text) {
    return (text.size() == 2 || text.size() == 3) &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

struct ParsedName {
    std::string from, to;
    bool variant = false;
};

// "eng-spa" and "spa-eng_US" are directions; "eo-en-compounds" and "eco-es-fr" are not.
std::optional<ParsedName> parseModeName(std::string_view name) {
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view from = name.substr(0, dash);
    std::string_view to = name.substr(dash + 1);
    if (to.find('-') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t underscore = to.find('_');
    const bool variant = underscore != std::string_view::npos;
    // For "spa-eng_US", to becomes "eng" and variant is true. With no underscore, substr(0, npos)
    // keeps all of to.
    to = to.substr(0, underscore);
    if (!isCode(from) || !isCode(to)) {
        return std::nullopt;
    }
    return ParsedName{std::string(from), std::string(to), variant};
}

} // namespace

std::vector<TranslationMode> modesFromNames(std::vector<std::string> names) {
    // Sorting makes the first variant by name the one kept for a pair that has no plain mode.
    // plain runs parallel to modes and records whether each kept mode is a plain one.
    std::sort(names.begin(), names.end());
    std::vector<TranslationMode> modes;
    std::vector<bool> plain;
    for (const std::string& name : names) {
        const auto parsed = parseModeName(name);
        if (!parsed) {
            continue;
        }
        TranslationMode mode{name, languageName(parsed->from), languageName(parsed->to)};
        // Codes that languageName maps to the same name give no direction.
        if (mode.from == mode.to) {
            continue;
        }
        // Pairs are matched by name, not by code, so two modes whose codes map to the same two
        // names count once.
        const auto same = std::find_if(modes.begin(), modes.end(), [&](const auto& known) {
            return known.from == mode.from && known.to == mode.to;
        });
        if (same == modes.end()) {
            modes.push_back(std::move(mode));
            plain.push_back(!parsed->variant);
        } else if (!parsed->variant && !plain[static_cast<std::size_t>(same - modes.begin())]) {
            plain[static_cast<std::size_t>(same - modes.begin())] = true;
            *same = std::move(mode);
        }
    }
    return modes;
}

std::vector<TranslationMode> installedModes(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code form, a missing or unreadable directory gives an end iterator, so there
    // are no names and the result is empty.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string file = entry.path().filename().string();
        // The name must be longer than the suffix, so a file named just ".mode" is skipped.
        if (file.size() > kModeSuffix.size() && file.ends_with(kModeSuffix)) {
            names.push_back(file.substr(0, file.size() - kModeSuffix.size()));
        }
    }
    return modesFromNames(std::move(names));
}

} // namespace tarnwick::service
