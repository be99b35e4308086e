/*
 * Wraps route handlers in layers. userRoute adapts a plain function to authenticated, which
 * resolves the bearer token through userForToken and throws 401 inside guarded. That refusal
 * therefore becomes the same JSON error reply as any ApiError the handler throws.
 */
#include "http/route_guard.h"

#include "auth/tokens.h"
#include "http/api_error.h"
#include "http/json_io.h"
#include "util/time_util.h"

namespace tarnwick::service {

namespace {

// Sessions nobody used for this long end by themselves.
constexpr std::int64_t kIdleSessionMs = 90LL * 24 * 3600 * 1000;
// The last use is written at most this often, so reads stay cheap.
constexpr std::int64_t kTouchIntervalMs = 60 * 1000;

} // namespace

std::string bearerToken(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    // A header of just "Bearer ", or one with another scheme, gives "", which userForToken refuses
    // without a database read.
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0) {
        return {};
    }
    return header.substr(prefix.size());
}

std::optional<std::int64_t> userForToken(ServiceContext& context, std::string_view token) {
    if (token.empty()) {
        return std::nullopt;
    }
    // Sessions are looked up by the token's hash.
    const std::string hash = sessionTokenHash(token);
    const std::int64_t now = nowMs();
    Transaction tx(context.db);
    auto row = tx.query("SELECT user_id, last_used_at FROM sessions WHERE token_hash = ?", hash);
    if (!row.step()) {
        return std::nullopt;
    }
    const std::int64_t userId = row.integer(0);
    const std::int64_t lastUsed = row.integer(1);
    // A session idle for more than 90 days is deleted at its next use and refused.
    if (now - lastUsed > kIdleSessionMs) {
        tx.run("DELETE FROM sessions WHERE token_hash = ?", hash);
        tx.commit();
        return std::nullopt;
    }
    // The session is touched at most once a minute: a session used 30 seconds after its last write
    // is accepted without an update.
    if (now - lastUsed > kTouchIntervalMs) {
        tx.run("UPDATE sessions SET last_used_at = ? WHERE token_hash = ?", now, hash);
        tx.commit();
    }
    return userId;
}

httplib::Server::Handler guarded(PlainHandler handler) {
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        try {
            handler(req, res);
        } catch (const ApiError& error) {
            // Only ApiError is caught; any other exception leaves the handler for httplib to deal
            // with.
            sendJson(res, error.status(), error.body());
        }
    };
}

httplib::Server::Handler authenticated(ServiceContext& context, UserHandler handler) {
    // The context is captured by reference, so it must outlive the server's routes.
    return guarded([&context, handler = std::move(handler)](const httplib::Request& req,
                                                            httplib::Response& res) {
        const auto userId = userForToken(context, bearerToken(req));
        if (!userId) {
            throw ApiError(401, "Your session has ended. Sign in again.");
        }
        handler(req, res, *userId);
    });
}

httplib::Server::Handler userRoute(ServiceContext& context, ContextHandler handler) {
    return authenticated(
        context, [&context, handler](const httplib::Request& req, httplib::Response& res,
                                     std::int64_t userId) { handler(context, req, res, userId); });
}

} // namespace tarnwick::service
