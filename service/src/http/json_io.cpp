/*
 * Writes JSON replies and reads what a request carries: its body as a JSON object, numeric ids
 * from the route's capture groups and optional integer query parameters. Bad input is reported by
 * throwing ApiError, with 400 for a bad body or query value and 404 for a bad id.
 */
#include "http/json_io.h"

#include "http/api_error.h"

#include <charconv>

namespace tarnwick::service {

namespace {

constexpr int kMaxJsonDepth = 32;

// Accepts only a whole, non-negative decimal: "12" gives 12, while "", "-3", "+3", "12a" and
// values beyond int64 all give nullopt.
std::optional<std::int64_t> parseWhole(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace

void sendJson(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    // Replace invalid UTF-8 rather than fail: stored texts come from outside.
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json");
    res.set_header("Cache-Control", "no-store");
}

void sendJsonText(httplib::Response& res, int status, std::string body) {
    res.status = status;
    res.body = std::move(body);
    // Erases any Content-Type already set, so the reply carries exactly one.
    res.headers.erase("Content-Type");
    res.set_header("Content-Type", "application/json");
    res.set_header("Cache-Control", "no-store");
}

void sendError(httplib::Response& res, int status, std::string_view sentence) {
    sendJson(res, status, {{"error", sentence}});
}

nlohmann::json requireJsonObject(const httplib::Request& req) {
    // Reading is flat, but printing and freeing a value recurse once per level, so a body
    // of a million "[" would end the process later on. No request needs more than a few.
    const auto limitDepth = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        if (opens && depth >= kMaxJsonDepth) {
            throw ApiError(400, "The request body is nested too deeply.");
        }
        return true;
    };
    // With exceptions turned off, a syntax error yields a discarded value instead of throwing; the
    // depth callback's ApiError still propagates out of the parser.
    nlohmann::json body = nlohmann::json::parse(req.body, limitDepth, false);
    if (body.is_discarded()) {
        throw ApiError(400, "The request body is not valid JSON.");
    }
    if (!body.is_object()) {
        throw ApiError(400, "The request body must be a JSON object.");
    }
    return body;
}

std::int64_t pathId(const httplib::Request& req, std::size_t index) {
    // A route without that capture group gets the same 404 as a malformed id.
    if (index >= req.matches.size()) {
        throw ApiError(404, "Not found.");
    }
    const auto id = parseWhole(req.matches[static_cast<int>(index)].str());
    if (!id) {
        throw ApiError(404, "Not found.");
    }
    return *id;
}

std::optional<std::int64_t> queryInteger(const httplib::Request& req, const char* name) {
    if (!req.has_param(name)) {
        return std::nullopt;
    }
    // An absent parameter gives nullopt. One that is present but not a whole, non-negative number
    // gets a 400 that names the parameter.
    const auto value = parseWhole(req.get_param_value(name));
    if (!value) {
        throw ApiError(400, std::string("\"") + name + "\" must be a whole number.");
    }
    return value;
}

} // namespace tarnwick::service
