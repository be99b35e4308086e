#pragma once

#include <httplib.h>

namespace tarnwick::service {

// Closes the connection a request came in on, without any reply, as a network failure
// would. The HTTP library does not expose the socket, so it is found among the process's
// sockets by its two addresses and shut down; the library's own write then fails and it
// closes the socket as usual. Returns false when the socket was not found.
bool dropConnection(const httplib::Request& req);

} // namespace tarnwick::service
