#pragma once

#include <httplib.h>

#include <string>

namespace tarnwick::service {

// The service's HTTP server. Besides listening, it answers one request handed over as raw
// bytes, through the same parsing, limits and routes but without a socket: the fuzzing
// harness drives every route that way.
class RequestServer : public httplib::Server {
public:
    // The raw response to `request` (a whole HTTP/1.1 request: request line, headers, body).
    std::string answer(const std::string& request);
};

} // namespace tarnwick::service
