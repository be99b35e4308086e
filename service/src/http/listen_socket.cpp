/*
 * Handles the listening socket around the server: setListenSocketOptions sets its two options,
 * bindFailureReason repeats the bind on throwaway sockets to learn why the server's own bind
 * failed, and listeningOrigin formats the address for messages.
 */
#include "http/listen_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarnwick::service {

void setListenSocketOptions(socket_t socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

std::string bindFailureReason(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return "the address " + host + " is not known";
    }
    int error = 0;
    // Every resolved address is tried until a socket or a bind fails; each probe is closed before
    // the next one is made.
    for (addrinfo* address = found; address != nullptr && error == 0; address = address->ai_next) {
        const int probe = socket(address->ai_family, address->ai_socktype, address->ai_protocol);
        if (probe < 0) {
            error = errno;
            break;
        }
        setListenSocketOptions(probe);
        if (bind(probe, address->ai_addr, address->ai_addrlen) != 0) {
            error = errno;
        }
        close(probe);
    }
    freeaddrinfo(found);
    switch (error) {
    case EADDRINUSE:
        return "the port is in use, perhaps by another tarnwick-service";
    case EACCES:
        return "this user may not use that port";
    case EADDRNOTAVAIL:
        return "this computer has no such address";
    // No probe failed, so no cause is known.
    case 0:
        return "the address could not be bound";
    default:
        return std::strerror(error);
    }
}

std::string listeningOrigin(const std::string& host, int port) {
    const bool ipv6 = host.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

} // namespace tarnwick::service
