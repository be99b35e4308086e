#pragma once

#include <httplib.h>

#include <string>

namespace tarnwick::service {

// Options of the listening socket. SO_REUSEADDR lets a restarted service bind at once
// while connections of the previous one linger in TIME_WAIT; SO_REUSEPORT is left off, so a
// second service on the same port fails to bind instead of sharing the port unnoticed.
// TCP_NODELAY is set here because accepted sockets inherit it on Linux: without it a reply
// written in two parts on a kept-alive connection waits for the client's delayed ACK.
void setListenSocketOptions(socket_t socket);

// Why binding HOST:PORT fails, as the end of a sentence ("the port is in use ..."), found by
// trying it again with the same options.
std::string bindFailureReason(const std::string& host, int port);

// "http://HOST:PORT", with an IPv6 address in brackets.
std::string listeningOrigin(const std::string& host, int port);

} // namespace tarnwick::service
