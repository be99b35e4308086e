/*
 * Decodes a window's start argument. The argument must parse as a record whose "kind" is the
 * message-window kind and which holds a "message" map. The "folder" map is optional and is passed
 * on only when present.
 */
#include "client/base/window_arguments.h"

namespace tarnwick {

std::optional<MessageWindowArguments> messageWindowArguments(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    std::optional<Record> root = Record::parse(text.toUtf8());
    if (!root || root->text(u"kind") != messageWindowKind)
        return std::nullopt;
    std::optional<Record> message = root->map(u"message");
    if (!message)
        return std::nullopt;
    return MessageWindowArguments{*message, root->map(u"folder")};
}

} // namespace tarnwick
