/*
 * Looks languages up in one fixed table by English name or ISO 639 code. languageName turns a code
 * into a name, and joinNames joins such names into an English phrase.
 */
#include "assist/languages.h"

#include "util/text_util.h"

namespace tarnwick::service {

namespace {

// Every language the app offers, and those that the translation data installed by
// scripts/setup.sh also covers (Catalan, Esperanto) or may cover later.
constexpr std::array<Language, 33> kLanguages = {{
    {"Arabic", {"ar", "ara"}},
    {"Basque", {"eu", "eus", "baq"}},
    {"Catalan", {"ca", "cat"}},
    {"Chinese", {"zh", "zho", "chi", "cmn"}},
    {"Danish", {"da", "dan"}},
    {"Dutch", {"nl", "nld", "dut"}},
    {"English", {"en", "eng"}},
    {"Esperanto", {"eo", "epo"}},
    {"French", {"fr", "fra", "fre"}},
    {"Galician", {"gl", "glg"}},
    {"German", {"de", "deu", "ger"}},
    {"Greek", {"el", "ell", "gre"}},
    {"Hebrew", {"he", "heb"}},
    {"Hindi", {"hi", "hin"}},
    {"Indonesian", {"id", "ind"}},
    {"Italian", {"it", "ita"}},
    {"Japanese", {"ja", "jpn"}},
    {"Korean", {"ko", "kor"}},
    {"Kurdish", {"ku", "kur", "kmr", "ckb"}},
    {"Norwegian", {"no", "nor", "nob", "nno"}},
    {"Occitan", {"oc", "oci"}},
    {"Persian", {"fa", "fas", "per"}},
    {"Polish", {"pl", "pol"}},
    {"Portuguese", {"pt", "por"}},
    {"Romanian", {"ro", "ron", "rum"}},
    {"Russian", {"ru", "rus"}},
    {"Spanish", {"es", "spa"}},
    {"Swedish", {"sv", "swe"}},
    {"Turkish", {"tr", "tur"}},
    {"Ukrainian", {"uk", "ukr"}},
    {"Urdu", {"ur", "urd"}},
    {"Welsh", {"cy", "cym", "wel"}},
    {"Icelandic", {"is", "isl", "ice"}},
}};

} // namespace

const Language* findLanguage(std::string_view nameOrCode) {
    // Names are compared lower-cased after trimming, and codes as the table writes them (lower
    // case), so " DE " and "german" both find German.
    const std::string wanted = asciiLower(trim(nameOrCode));
    if (wanted.empty()) {
        return nullptr;
    }
    // The first matching entry wins; the returned pointer is into the static table and stays valid
    // for the life of the program.
    for (const Language& language : kLanguages) {
        if (asciiLower(language.name) == wanted) {
            return &language;
        }
        for (std::string_view code : language.codes) {
            // Entries with fewer than four codes leave the remaining slots empty.
            if (!code.empty() && code == wanted) {
                return &language;
            }
        }
    }
    return nullptr;
}

std::string languageName(std::string_view code) {
    const Language* language = findLanguage(code);
    // An unknown code comes back unchanged and untrimmed.
    return language ? std::string(language->name) : std::string(code);
}

std::string joinNames(const std::vector<std::string>& names, std::string_view conjunction) {
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // The last name follows the conjunction and every earlier one a comma: {"A","B","C"}
            // gives "A, B and C", two names give "A and B", and no names give an empty string.
            joined += i + 1 == names.size() ? " " + std::string(conjunction) + " " : ", ";
        }
        joined += names[i];
    }
    return joined;
}

} // namespace tarnwick::service
