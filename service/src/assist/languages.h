#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::service {

// A language as the app names it (its English name) and the ISO 639 codes that translation
// data uses for it.
struct Language {
    std::string_view name;
    std::array<std::string_view, 4> codes; // two-letter first, then three-letter forms
};

// The language with this English name or ISO 639 code, ignoring ASCII case; nullptr when
// there is none.
const Language* findLanguage(std::string_view nameOrCode);

// The English name of a language code, or the code itself when the code is not known.
std::string languageName(std::string_view code);

// "A", "A and B", "A, B and C" (or "A, B or C" with "or").
std::string joinNames(const std::vector<std::string>& names, std::string_view conjunction = "and");

} // namespace tarnwick::service
