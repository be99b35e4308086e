#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::service {

struct AccountSpec {
    std::string email;
    std::string password;
};

struct Options {
    std::string host;
    int port = 0;
    std::string databasePath = "tarnwick-service.db";
    std::string demoEmail;
    std::string demoPassword;
    std::int64_t demoMessages = 2000;
    std::uint64_t demoSeed = 1;
    int deliverEverySeconds = 0;
    bool testControls = false;
    std::vector<AccountSpec> users;
    std::chrono::milliseconds waitHold{38000};
    int maxWaitingPolls = 256;
    // Scheme, host and port that links handed to clients start with; empty: the address the
    // service listens on.
    std::string publicOrigin;
    bool showHelp = false;
};

struct ParsedOptions {
    Options options;
    std::string error; // empty when the command line was understood
};

// "http://" or "https://" with a host and an optional port, without a final "/"; nullopt
// when the text is anything else.
std::optional<std::string> normalisedOrigin(std::string_view text);

ParsedOptions parseOptions(const std::vector<std::string>& arguments);

std::string helpText();

} // namespace tarnwick::service
