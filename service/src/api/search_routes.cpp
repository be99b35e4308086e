// Search in every folder of every mailbox: a GET starts it, POSTs continue with "pages".
// Mailboxes that cannot be read now are left out and named in the first reply's "errors".
#include "api/routes.h"

#include "api/live_access.h"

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

void answer(ServiceContext& context, httplib::Response& res, std::int64_t userId,
            const std::string& query, const std::optional<PageCursor>& after) {
    Transaction tx(context.db);
    const auto skipped = unreachableMailboxes(context, tx, userId);
    sendJson(res, 200, searchMail(tx, userId, query, after, skipped));
}

void firstPage(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
               std::int64_t userId) {
    answer(context, res, userId, requireQuery(req.get_param_value("q")), std::nullopt);
}

// "pages" is the "next" of the previous reply, handed back unchanged.
void nextPage(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
              std::int64_t userId) {
    const nlohmann::json body = requireJsonObject(req);
    const auto q = body.value("q", nlohmann::json());
    const auto pages = body.value("pages", nlohmann::json::object());
    if (!q.is_string()) {
        throw ApiError(400, "Send the search text as \"q\".");
    }
    std::optional<PageCursor> after;
    if (pages.is_object() && pages.contains(kSearchCursorKey)) {
        const auto cursor = pages[kSearchCursorKey];
        after = cursor.is_string() ? parseCursor(cursor.get<std::string>()) : std::nullopt;
        if (!after) {
            throw ApiError(400, "\"pages\" is not a cursor this service gave out.");
        }
    }
    answer(context, res, userId, requireQuery(q.get<std::string>()), after);
}

} // namespace

void registerSearchRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get("/api/native/search/", userRoute(context, firstPage));
    server.Post("/api/native/search/", userRoute(context, nextPage));
}

} // namespace tarnwick::service
