#pragma once

#include <httplib.h>

namespace tarnwick::service {

// Closes the connection a request came in on, without any reply, as a network failure
// would. The HTTP library does not expose the socket, so it is found among the process's
// sockets by its two addresses and shut down; the library's own write then fails and it
// closes the socket as usual. Returns false when the socket was not found.
bool dropConnection(const httplib::Request& req);

// A connection to drop once its request has been handled, kept on the thread that handles
// it (a request is handled from start to reply on one thread): either before its reply is
// written (the reply is lost) or after. Marking a request replaces any earlier mark;
// dropIfMarked drops only the connection of the marked request, at the moment it was
// marked for.
class PendingDrop {
public:
    enum class Moment { BeforeReply, AfterReply };
    static void mark(const httplib::Request& req, Moment moment);
    static void dropIfMarked(const httplib::Request& req, Moment moment);
};

} // namespace tarnwick::service
