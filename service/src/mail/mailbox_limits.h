#pragma once

#include <cstddef>

namespace tarnwick::service {

// Sizes of what users type about their mailboxes, checked wherever it comes in.
inline constexpr std::size_t kMaxMailboxAddressLength = 320;
inline constexpr std::size_t kMaxMailboxLabelLength = 100;
inline constexpr std::size_t kMaxMailboxGroupLength = 100;
inline constexpr std::size_t kMaxSignatureLength = 10000;

// The "provider" of mailboxes reached over IMAP and SMTP with a password.
inline constexpr const char* kImapProvider = "imap";

} // namespace tarnwick::service
