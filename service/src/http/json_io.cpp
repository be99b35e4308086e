#include "http/json_io.h"

#include "http/api_error.h"

#include <charconv>

namespace tarnwick::service {

namespace {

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

void sendError(httplib::Response& res, int status, std::string_view sentence) {
    sendJson(res, status, {{"error", sentence}});
}

nlohmann::json requireJsonObject(const httplib::Request& req) {
    nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        throw ApiError(400, "The request body must be a JSON object.");
    }
    return body;
}

std::int64_t pathId(const httplib::Request& req, std::size_t index) {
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
    const auto value = parseWhole(req.get_param_value(name));
    if (!value) {
        throw ApiError(400, std::string("\"") + name + "\" must be a whole number.");
    }
    return value;
}

} // namespace tarnwick::service
