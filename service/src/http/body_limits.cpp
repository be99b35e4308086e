#include "http/body_limits.h"

#include "http/connection_drop.h"
#include "http/json_io.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace tarnwick::service {

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

struct BodyLimit {
    std::string_view pathPrefix;
    std::size_t maxBytes;
};

// Files travel Base64-encoded inside the JSON of "send/" (up to 25 MB of files, a third
// more as text) and of the test controls' deliveries; a draft is text only.
constexpr BodyLimit kBodyLimits[] = {
    {"/api/native/send/", 48 * kMiB},
    {"/__test__/", 48 * kMiB},
    {"/api/native/drafts/", 8 * kMiB},
};
constexpr std::size_t kDefaultBodyLimit = 1 * kMiB;

std::size_t limitFor(const std::string& path) {
    for (const BodyLimit& limit : kBodyLimits) {
        if (path.rfind(limit.pathPrefix, 0) == 0) {
            return limit.maxBytes;
        }
    }
    return kDefaultBodyLimit;
}

} // namespace

std::size_t largestBodyLimit() {
    std::size_t largest = kDefaultBodyLimit;
    for (const BodyLimit& limit : kBodyLimits) {
        largest = std::max(largest, limit.maxBytes);
    }
    return largest;
}

namespace {

httplib::Server::HandlerResponse refuse(const httplib::Request& req, httplib::Response& res,
                                        int status, const std::string& sentence) {
    if (req.path.rfind("/api/native/", 0) == 0) {
        sendError(res, status, sentence);
    } else {
        res.status = status;
        res.set_content(sentence, "text/plain; charset=utf-8");
    }
    // The library marks the reply "Connection: close" when the request asks for it; the
    // request object is the server's own, handed to us read-only.
    auto& headers = const_cast<httplib::Request&>(req).headers;
    headers.erase("Connection");
    headers.emplace("Connection", "close");
    PendingDrop::mark(req, PendingDrop::Moment::AfterReply);
    return httplib::Server::HandlerResponse::Handled;
}

} // namespace

httplib::Server::HandlerResponse refuseOversizedBody(const httplib::Request& req,
                                                     httplib::Response& res) {
    const std::size_t limit = limitFor(req.path);
    // A body in chunks has no length to check up front; the library stops reading one at the
    // largest limit, so only the paths that allow that much take one.
    if (req.has_header("Transfer-Encoding") && limit < largestBodyLimit()) {
        return refuse(req, res, 411, "Send the request with a Content-Length.");
    }
    const std::string length = req.get_header_value("Content-Length");
    std::size_t bytes = 0;
    const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), bytes);
    if (error == std::errc::result_out_of_range || (error == std::errc() && bytes > limit)) {
        return refuse(req, res, 413, "The request is too large.");
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

void closeAfterRefusal(const httplib::Request& req) {
    PendingDrop::dropIfMarked(req, PendingDrop::Moment::AfterReply);
}

} // namespace tarnwick::service
