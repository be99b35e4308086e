#pragma once

#include "client/base/record.h"

#include <optional>

namespace tarnwick {

// What a message window is started with: the message to show and, when it came from a server
// folder, that folder's descriptor.
struct MessageWindowArguments {
    Record message;
    std::optional<Record> folder;
};

inline const QString messageWindowKind = QStringLiteral("tarnwick-message");

// The window argument of this instance as a message window's argument; nullopt (a main
// window) for an empty, malformed or foreign argument.
std::optional<MessageWindowArguments> messageWindowArguments(const QString& text);

} // namespace tarnwick
