#pragma once

#include <chrono>
#include <cstdint>
#include <string>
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
    bool showHelp = false;
};

struct ParsedOptions {
    Options options;
    std::string error; // empty when the command line was understood
};

ParsedOptions parseOptions(const std::vector<std::string>& arguments);

std::string helpText();

} // namespace tarnwick::service
