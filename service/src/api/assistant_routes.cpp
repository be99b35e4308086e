// Summaries and translations need a language model, which this service does not have.
// It says so plainly, so the client shows the reason instead of a network failure.
#include "api/routes.h"

#include "http/api_error.h"
#include "http/json_io.h"
#include "http/route_guard.h"
#include "mail/messages.h"

namespace tarnwick::service {

namespace {

void unavailable(ServiceContext& context, const httplib::Request& req, httplib::Response&,
                 std::int64_t userId) {
    const std::int64_t id = pathId(req, 1);
    {
        Transaction tx(context.db);
        if (!findMessage(tx, userId, id)) {
            throw ApiError(404, "Message not found.");
        }
    }
    throw ApiError(501, "Summaries and translations are not available on this Tarnwick "
                        "service.");
}

} // namespace

void registerAssistantRoutes(httplib::Server& server, ServiceContext& context) {
    server.Post(R"(/api/native/messages/(\d+)/summary/)", userRoute(context, unavailable));
    server.Post(R"(/api/native/messages/(\d+)/translate/)", userRoute(context, unavailable));
}

} // namespace tarnwick::service
