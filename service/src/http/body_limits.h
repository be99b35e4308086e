#pragma once

#include <httplib.h>

#include <cstddef>

namespace tarnwick::service {

// The largest body any path accepts; the HTTP library refuses bigger ones by itself, which
// also bounds bodies sent in chunks without a Content-Length.
std::size_t largestBodyLimit();

// Before routing: a request whose Content-Length is over its path's limit gets 413 at once,
// before its body is read, and its connection is closed after the reply (the unread body
// would otherwise be taken for the next request). A body sent in chunks, without a
// Content-Length, gets 411 the same way unless its path takes the largest bodies.
// Unhandled for every other request.
httplib::Server::HandlerResponse refuseOversizedBody(const httplib::Request& req,
                                                     httplib::Response& res);

// After a reply is written: closes the connection of a request refused above.
void closeAfterRefusal(const httplib::Request& req);

} // namespace tarnwick::service
