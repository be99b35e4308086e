#pragma once

#include <string>
#include <vector>

namespace tarnwick::service {

// One installed translation direction: the mode to pass to the translator and the English
// names of its two languages (or their codes, for languages the service does not know).
struct TranslationMode {
    std::string mode;
    std::string from;
    std::string to;
};

// The directions installed in `directory`, read from its "<from>-<to>[_variant].mode" files:
// one mode per pair of languages, the plain one when there is one, else the first variant
// by name. Modes with further parts (debugging and experimental pipelines) are left out.
std::vector<TranslationMode> installedModes(const std::string& directory);

// The same, from a list of mode names (without ".mode"); what installedModes reads.
std::vector<TranslationMode> modesFromNames(std::vector<std::string> names);

} // namespace tarnwick::service
