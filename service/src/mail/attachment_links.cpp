/*
 * Signs and checks download links. Both path and verify go through sign, an HMAC of the row and
 * the expiry keyed with the service's secret, so changing either in a link breaks its signature.
 */
#include "mail/attachment_links.h"

#include "util/crypto_util.h"
#include "util/text_util.h"

namespace tarnwick::service {

std::string AttachmentLinks::sign(std::int64_t attachmentRow, std::int64_t expiresAtMs) const {
    return toHex(hmacSha256(secret_, "attachment:" + std::to_string(attachmentRow) + ":" +
                                         std::to_string(expiresAtMs)));
}

std::string AttachmentLinks::path(std::int64_t attachmentRow, std::int64_t issuedAtMs,
                                  std::string_view fileName) const {
    // With a ten-minute kLifetimeMs, a link issued at 1,000,000 ms expires at 1,600,000.
    const std::int64_t expires = issuedAtMs + kLifetimeMs;
    return "/download/" + std::to_string(attachmentRow) + "/" + std::to_string(expires) + "/" +
           sign(attachmentRow, expires) + "/" + percentEncode(fileName);
}

bool AttachmentLinks::verify(std::int64_t attachmentRow, std::int64_t expiresAtMs,
                             std::string_view signature, std::int64_t nowMs) const {
    // At a nowMs equal to expiresAtMs the link is already refused.
    return nowMs < expiresAtMs && constantTimeEquals(sign(attachmentRow, expiresAtMs), signature);
}

} // namespace tarnwick::service
