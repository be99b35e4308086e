#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwick::service {

void sendJson(httplib::Response& res, int status, const nlohmann::json& body);
// A body already written as JSON text (see JsonText).
void sendJsonText(httplib::Response& res, int status, std::string body);

// {"error": sentence} with the given status.
void sendError(httplib::Response& res, int status, std::string_view sentence);

// The request body as a JSON object; throws ApiError 400 when it is anything else.
nlohmann::json requireJsonObject(const httplib::Request& req);

// The decimal id captured by the route's pattern at `index`; throws ApiError 404 when it
// does not fit a 64-bit id.
std::int64_t pathId(const httplib::Request& req, std::size_t index);

// An optional whole-number query parameter; throws ApiError 400 when present but not a
// non-negative whole number.
std::optional<std::int64_t> queryInteger(const httplib::Request& req, const char* name);

} // namespace tarnwick::service
