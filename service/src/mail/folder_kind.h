#pragma once

#include <string_view>

namespace tarnwick::service {

// Kinds of server folders, as stored and as sent in a message's "folder" key.
namespace folder_kind {
inline constexpr std::string_view inbox = "inbox";
inline constexpr std::string_view sent = "sent";
inline constexpr std::string_view archive = "archive";
inline constexpr std::string_view junk = "junk";
inline constexpr std::string_view trash = "trash";
inline constexpr std::string_view custom = "custom";
} // namespace folder_kind

// The synchronised set that "messages/", "changes/" and "wait/" serve: inbox and sent mail.
inline bool isSynchronisedKind(std::string_view kind) {
    return kind == folder_kind::inbox || kind == folder_kind::sent;
}

} // namespace tarnwick::service
