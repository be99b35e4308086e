#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace tarnwick::service {

// A refusal meant for the client: the status and the sentence of the {"error": ...} reply,
// plus any further keys the reply needs (such as "reconnect" or "current").
class ApiError : public std::runtime_error {
public:
    ApiError(int status, const std::string& sentence,
             nlohmann::json extra = nlohmann::json::object())
        : std::runtime_error(sentence), status_(status), extra_(std::move(extra)) {}

    int status() const { return status_; }

    nlohmann::json body() const {
        nlohmann::json reply = extra_;
        reply["error"] = what();
        return reply;
    }

private:
    int status_;
    nlohmann::json extra_;
};

} // namespace tarnwick::service
