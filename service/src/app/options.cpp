/*
 * Turns the command-line arguments into Options and writes the help text. parseOptions sets the
 * host and port defaults and then walks the arguments. Each option that takes a value has a setter
 * in a table; the setter stores the value and reports whether it was valid. Parsing stops at the
 * first unknown option, missing value or bad value, with a sentence in ParsedOptions::error. After
 * the loop, checkConsistency tests rules that span several options, and normalisedOrigin checks
 * --public-origin.
 */
#include "app/options.h"

#include "build_config.h"
#include "util/text_util.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>

namespace tarnwick::service {

namespace {

constexpr std::int64_t kMaxDemoMessages = 200000;

// Accepts only text that is a whole number from start to end within [min, max]. For example, "80x"
// fails because end stops before the x. Out is written only on success, so a rejected value leaves
// the earlier one in place.
template <class T> bool readNumber(const std::string& text, T& out, T min, T max) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min ||
        value > max) {
        return false;
    }
    out = value;
    return true;
}

std::string checkConsistency(const Options& options) {
    // Giving one of the two without the other is an error; leaving both out is fine.
    if (options.demoEmail.empty() != options.demoPassword.empty()) {
        return "--demo-email and --demo-password go together";
    }
    if (!options.demoEmail.empty() && !looksLikeAddress(options.demoEmail)) {
        return "--demo-email needs an email address";
    }
    if (options.deliverEverySeconds > 0 && options.demoEmail.empty()) {
        return "--deliver-every delivers to the demo account: give --demo-email too";
    }
    // An empty string means no error; parseOptions stores it as the error as it is.
    return {};
}

} // namespace

std::optional<std::string> normalisedOrigin(std::string_view text) {
    std::string_view rest = text;
    std::string scheme;
    for (const std::string_view candidate : {"http://", "https://"}) {
        if (rest.rfind(candidate, 0) == 0) {
            scheme = std::string(candidate);
            rest.remove_prefix(candidate.size());
            break;
        }
    }
    if (!rest.empty() && rest.back() == '/') {
        rest.remove_suffix(1);
    }
    // Only what a host and port can hold: no path, query, user name or spaces.
    const bool plain = std::all_of(rest.begin(), rest.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
               c == '[' || c == ']';
    });
    if (scheme.empty() || rest.empty() || !plain) {
        return std::nullopt;
    }
    return scheme + std::string(rest);
}

ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    // The build's defaults are set before the loop, so a --host or --port given later replaces
    // them.
    o.host = TARNWICK_SERVICE_DEFAULT_HOST;
    o.port = TARNWICK_SERVICE_DEFAULT_PORT;

    using Setter = std::function<bool(const std::string&)>;
    // The setters write straight into o through the captured reference and return false for an
    // invalid value. --host, --db and --demo-password store the text before refusing it when
    // empty, but parsing then stops with an error anyway.
    const std::map<std::string, Setter> valued = {
        {"--host",
         [&](const std::string& v) {
             o.host = v;
             return !v.empty();
         }},
        {"--port", [&](const std::string& v) { return readNumber(v, o.port, 0, 65535); }},
        {"--db",
         [&](const std::string& v) {
             o.databasePath = v;
             return !v.empty();
         }},
        {"--demo-email",
         [&](const std::string& v) {
             // The demo address is trimmed, and an empty one is accepted here. checkConsistency
             // then decides whether it pairs with a password and looks like an address.
             o.demoEmail = trim(v);
             return true;
         }},
        {"--demo-password",
         [&](const std::string& v) {
             o.demoPassword = v;
             return !v.empty();
         }},
        {"--demo-messages",
         [&](const std::string& v) {
             return readNumber<std::int64_t>(v, o.demoMessages, 0, kMaxDemoMessages);
         }},
        {"--demo-seed",
         [&](const std::string& v) {
             return readNumber<std::uint64_t>(v, o.demoSeed, 0, UINT64_MAX);
         }},
        {"--deliver-every",
         [&](const std::string& v) { return readNumber(v, o.deliverEverySeconds, 1, 86400); }},
        {"--wait-seconds",
         [&](const std::string& v) {
             int seconds = 0;
             if (!readNumber(v, seconds, 1, 3600)) {
                 return false;
             }
             // For example, "--wait-seconds 40" makes waitHold 40 seconds; 0 and 3601 are refused.
             o.waitHold = std::chrono::seconds(seconds);
             return true;
         }},
        {"--max-waiting-polls",
         [&](const std::string& v) { return readNumber(v, o.maxWaitingPolls, 1, 4096); }},
        {"--public-origin",
         [&](const std::string& v) {
             auto origin = normalisedOrigin(v);
             if (!origin) {
                 return false;
             }
             o.publicOrigin = *origin;
             return true;
         }},
        {"--user",
         [&](const std::string& v) {
             const auto colon = v.find(':');
             if (colon == std::string::npos || !looksLikeAddress(v.substr(0, colon)) ||
                 colon + 1 == v.size()) {
                 return false;
             }
             o.users.push_back({v.substr(0, colon), v.substr(colon + 1)});
             return true;
         }},
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::string value;
        bool hasValue = false;
        // Only arguments starting with "--" are split at "=": "--port=8080" becomes the name
        // "--port" with the value "8080". "--port=" yields an empty value, which the setter then
        // judges.
        if (const auto equals = name.find('=');
            name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        if (name == "--help" || name == "-h") {
            o.showHelp = true;
            continue;
        }
        if (name == "--test-controls") {
            o.testControls = true;
            continue;
        }
        const auto setter = valued.find(name);
        if (setter == valued.end()) {
            parsed.error = "unknown option " + name;
            return parsed;
        }
        // Without "=", the next argument is taken as the value whatever it looks like: "--db
        // --port" sets the database path to "--port".
        if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                parsed.error = name + " needs a value";
                return parsed;
            }
            value = arguments[++i];
        }
        // A repeated option replaces the earlier value, except --user, which adds another account
        // each time.
        if (!setter->second(value)) {
            parsed.error = "invalid value for " + name;
            return parsed;
        }
    }
    // --help does not end parsing, so a bad option after it still reports an error.
    parsed.error = checkConsistency(o);
    return parsed;
}

// Host and port defaults come from the same build constants that parseOptions uses, so the text
// shows the values that really apply.
std::string helpText() {
    return std::string("Usage: tarnwick-service [options]\n"
                       "\n"
                       "The Tarnwick mail service: the JSON API under /api/native/ that the\n"
                       "Tarnwick app signs in to, with its web pages. Data lives in one SQLite\n"
                       "file. Once listening it prints one line: listening on http://HOST:PORT\n"
                       "\n"
                       "Options:\n"
                       "  --host HOST             address to listen on (default ") +
           TARNWICK_SERVICE_DEFAULT_HOST + ")\n" +
           "  --port PORT             port to listen on; 0 picks a free port (default " +
           std::to_string(TARNWICK_SERVICE_DEFAULT_PORT) + ")\n" +
           "  --db FILE               database file, created if missing\n"
           "                          (default tarnwick-service.db)\n"
           "  --demo-email ADDRESS    create or keep this account and fill it with demo\n"
           "                          mail once; needs --demo-password\n"
           "  --demo-password TEXT    the demo account's password (there is no built-in one)\n"
           "  --demo-messages N       size of the demo mail history, 0 to 200000\n"
           "                          (default 2000)\n"
           "  --demo-seed N           seed of the demo generator: same seed, same mail\n"
           "                          (default 1)\n"
           "  --deliver-every SECONDS deliver a new demo message to the demo account every\n"
           "                          SECONDS seconds\n"
           "  --user ADDRESS:PASSWORD create this account with an empty mailbox if missing,\n"
           "                          or give it this password; may be repeated\n"
           "  --public-origin URL     scheme, host and port that download links start\n"
           "                          with, such as https://mail.example.org (default: the\n"
           "                          address it listens on)\n"
           "  --max-waiting-polls N   how many wait/ requests are held at once; one more\n"
           "                          is told to come back later (default 256)\n"
           "  --help                  show this text\n"
           "\n"
           "For automated tests:\n"
           "  --test-controls         enable POST /__test__/deliver, /__test__/fault and\n"
           "                          /__test__/reset, answered only from this computer\n"
           "  --wait-seconds N        how long wait/ holds a request without news\n"
           "                          (default 38)\n";
}

} // namespace tarnwick::service
