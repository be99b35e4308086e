// Search in every folder of every mailbox: a GET starts it, POSTs continue with "pages".
#include "api/routes.h"

#include "http/api_error.h"
#include "http/json_io.h"
#include "http/route_guard.h"
#include "mail/search.h"
#include "util/text_util.h"

namespace tarnwick::service {

namespace {

constexpr std::size_t kMaxQueryLength = 500;

std::string requireQuery(std::string text) {
    text = trim(text);
    if (text.size() < 2) {
        throw ApiError(400, "Type at least two characters to search.");
    }
    if (text.size() > kMaxQueryLength) {
        throw ApiError(400, "That search is too long.");
    }
    return text;
}

void firstPage(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
               std::int64_t userId) {
    const std::string query = requireQuery(req.get_param_value("q"));
    Transaction tx(context.db);
    sendJson(res, 200, searchMail(tx, userId, query, 0));
}

void nextPage(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
              std::int64_t userId) {
    const nlohmann::json body = requireJsonObject(req);
    const auto q = body.value("q", nlohmann::json());
    const auto pages = body.value("pages", nlohmann::json::object());
    if (!q.is_string()) {
        throw ApiError(400, "Send the search text as \"q\".");
    }
    const std::string query = requireQuery(q.get<std::string>());
    std::int64_t offset = 0;
    if (pages.is_object() && pages.contains("offset")) {
        if (!pages["offset"].is_number_integer() || pages["offset"].get<std::int64_t>() < 0) {
            throw ApiError(400, "\"pages\" is not a cursor this service gave out.");
        }
        offset = pages["offset"].get<std::int64_t>();
    }
    Transaction tx(context.db);
    sendJson(res, 200, searchMail(tx, userId, query, offset));
}

} // namespace

void registerSearchRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get("/api/native/search/", userRoute(context, firstPage));
    server.Post("/api/native/search/", userRoute(context, nextPage));
}

} // namespace tarnwick::service
