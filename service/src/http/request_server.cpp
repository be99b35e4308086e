#include "http/request_server.h"

namespace tarnwick::service {

std::string RequestServer::answer(const std::string& request) {
    // The buffer stream reads what was written to it, then appends what is written after.
    httplib::detail::BufferStream stream;
    stream.write(request.data(), request.size());
    bool closed = false;
    process_request(stream, true, closed, [](httplib::Request&) {});
    return stream.get_buffer().substr(request.size());
}

} // namespace tarnwick::service
