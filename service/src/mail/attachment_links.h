#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::service {

// Download links that a browser can open without the bearer token: the path names the
// attachment and an expiry time, signed with a secret only the service knows. A link
// stops working once it expires, so a leaked link is only briefly useful.
class AttachmentLinks {
public:
    static constexpr std::int64_t kLifetimeMs = 10 * 60 * 1000;

    explicit AttachmentLinks(std::string secret) : secret_(std::move(secret)) {}

    // "/download/ROW/EXPIRES/SIGNATURE/NAME" for an attachment row and the time of issue.
    std::string path(std::int64_t attachmentRow, std::int64_t issuedAtMs,
                     std::string_view fileName) const;

    // True when the signature matches and the link has not expired at `nowMs`.
    bool verify(std::int64_t attachmentRow, std::int64_t expiresAtMs, std::string_view signature,
                std::int64_t nowMs) const;

private:
    std::string sign(std::int64_t attachmentRow, std::int64_t expiresAtMs) const;

    std::string secret_;
};

} // namespace tarnwick::service
