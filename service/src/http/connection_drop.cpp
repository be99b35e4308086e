/*
 * Finds the socket a request arrived on by walking the process's open descriptors and matching the
 * local and remote ports. Each handler thread keeps one pending drop of its own.
 */
#include "http/connection_drop.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <utility>

namespace tarnwick::service {

namespace {

// Non-IP families give -1, which no request port matches.
int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return -1;
}

bool hasPorts(int fd, int localPort, int remotePort) {
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    // Descriptors that are not connected sockets fail one of these calls and are skipped.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
        return false;
    }
    return portOf(local) == localPort && portOf(peer) == remotePort;
}

struct Mark {
    int localPort = -1; // -1: nothing marked
    int remotePort = -1;
    PendingDrop::Moment moment = PendingDrop::Moment::BeforeReply;
};

// One slot per handler thread, so marks made on different threads never meet.
thread_local Mark marked;

} // namespace

void PendingDrop::mark(const httplib::Request& req, Moment moment) {
    marked = {req.local_port, req.remote_port, moment};
}

void PendingDrop::dropIfMarked(const httplib::Request& req, Moment moment) {
    if (marked.localPort == req.local_port && marked.remotePort == req.remote_port &&
        marked.moment == moment) {
        // Cleared before dropping, so a second call for the same request does nothing.
        marked = {};
        dropConnection(req);
    }
}

bool dropConnection(const httplib::Request& req) {
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) {
        return false;
    }
    bool dropped = false;
    while (const dirent* entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        // Skips the standard streams and the directory's own descriptor. Only ports are compared,
        // and the first match ends the scan.
        if (fd > 2 && fd != dirfd(fds) && hasPorts(fd, req.local_port, req.remote_port)) {
            // shutdown rather than close leaves the descriptor to the library.
            shutdown(fd, SHUT_RDWR);
            dropped = true;
            break;
        }
    }
    closedir(fds);
    return dropped;
}

} // namespace tarnwick::service
