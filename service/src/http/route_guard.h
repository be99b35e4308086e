#pragma once

#include "http/service_context.h"

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace tarnwick::service {

using PlainHandler = std::function<void(const httplib::Request&, httplib::Response&)>;
using UserHandler =
    std::function<void(const httplib::Request&, httplib::Response&, std::int64_t userId)>;

// Runs a handler and turns an ApiError it throws into its JSON reply.
httplib::Server::Handler guarded(PlainHandler handler);

// Like guarded, after checking the bearer token: a missing, unknown or ended session gets
// 401 and the handler never runs.
httplib::Server::Handler authenticated(ServiceContext& context, UserHandler handler);

// The user of a bearer token, if the session is valid.
std::optional<std::int64_t> userForToken(ServiceContext& context, std::string_view token);

// The token of an "Authorization: Bearer ..." header, or "".
std::string bearerToken(const httplib::Request& req);

using ContextHandler = void (*)(ServiceContext&, const httplib::Request&, httplib::Response&,
                                std::int64_t userId);

// The usual route: authenticated, guarded, handed the context.
httplib::Server::Handler userRoute(ServiceContext& context, ContextHandler handler);

} // namespace tarnwick::service
