// Signing in and out: "login/" hands out a bearer token, "logout/" ends its session.
#include "api/routes.h"

#include "auth/tokens.h"
#include "http/api_error.h"
#include "http/json_io.h"
#include "http/route_guard.h"
#include "mail/accounts.h"
#include "util/text_util.h"
#include "util/time_util.h"

namespace tarnwick::service {

namespace {

constexpr std::size_t kMaxDeviceLength = 200;

// Gives an empty string when the key is missing or holds a non-string. The empty checks below then
// refuse both cases with the same 400.
std::string textField(const nlohmann::json& body, const char* key) {
    return body.contains(key) && body[key].is_string() ? body[key].get<std::string>()
                                                       : std::string();
}

void login(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
    const nlohmann::json body = requireJsonObject(req);
    const std::string email = trim(textField(body, "email"));
    const std::string password = textField(body, "password");
    std::string device = textField(body, "device");
    if (email.empty() || password.empty()) {
        throw ApiError(400, "Enter your email and password.");
    }
    // An overlong device name is cut to 200 characters rather than refused.
    if (device.size() > kMaxDeviceLength) {
        device.resize(kMaxDeviceLength);
    }
    // The password is checked before any transaction opens. An unknown email and a wrong password
    // get the same 401.
    const std::optional<UserCredentials> user = findUserByPassword(context.db, email, password);
    if (!user) {
        throw ApiError(401, "Wrong email or password.");
    }
    // Only the token's hash is stored; the plain token leaves the service just once, in this
    // reply. created_at and last_used_at both start at the same moment.
    const std::string token = newSessionToken();
    Transaction tx(context.db);
    const std::int64_t now = nowMs();
    tx.run("INSERT INTO sessions (token_hash, user_id, device, created_at, last_used_at) "
           "VALUES (?, ?, ?, ?, ?)",
           sessionTokenHash(token), user->id, device, now, now);
    tx.commit();
    sendJson(res, 200, {{"token", token}, {"email", user->email}});
}

void logout(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
    Transaction tx(context.db);
    // Matching on the hash of the request's own bearer token removes only this session; sessions
    // on other devices stay.
    tx.run("DELETE FROM sessions WHERE token_hash = ?", sessionTokenHash(bearerToken(req)));
    tx.commit();
    sendJson(res, 200, {{"ok", true}});
}

} // namespace

void registerSessionRoutes(httplib::Server& server, ServiceContext& context) {
    // Login is registered without the authenticated wrapper, since a caller signing in has no
    // token yet; logout goes through authenticated, and its handler ignores the user id.
    server.Post("/api/native/login/",
                guarded([&context](const auto& req, auto& res) { login(context, req, res); }));
    server.Post("/api/native/logout/",
                authenticated(context, [&context](const auto& req, auto& res, std::int64_t) {
                    logout(context, req, res);
                }));
}

} // namespace tarnwick::service
