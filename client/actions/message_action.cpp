/*
 * Gives each MessageAction its lower-case wire name through a switch with one case per enumerator.
 * A value outside the enum yields an empty string. A new enumerator needs a case here, or its name
 * comes out empty.
 */
#include "client/actions/message_action.h"

namespace tarnwick {

QString nameOf(MessageAction action) {
    switch (action) {
    case MessageAction::Inbox:
        return QStringLiteral("inbox");
    case MessageAction::Archive:
        return QStringLiteral("archive");
    case MessageAction::Delete:
        return QStringLiteral("delete");
    case MessageAction::Move:
        return QStringLiteral("move");
    case MessageAction::Rule:
        return QStringLiteral("rule");
    case MessageAction::Snooze:
        return QStringLiteral("snooze");
    case MessageAction::Unsnooze:
        return QStringLiteral("unsnooze");
    case MessageAction::Reconnect:
        return QStringLiteral("reconnect");
    case MessageAction::Reply:
        return QStringLiteral("reply");
    case MessageAction::ReplyAll:
        return QStringLiteral("reply_all");
    case MessageAction::Forward:
        return QStringLiteral("forward");
    }
    return {};
}

} // namespace tarnwick
