#pragma once

#include "client/base/json_keys.h"
#include "client/base/message_facts.h"
#include "client/base/record.h"
#include "client/base/view.h"

#include <QByteArray>

namespace tarnwick {

// The filter of one local view, decided once per list rather than once per message.
class ViewFilter {
public:
    // A server-side view shows every message it loaded.
    static ViewFilter everything(qint64 nowMs) { return ViewFilter(Kind::Everything, nowMs); }

    ViewFilter(const View& folder, qint64 nowMs) : m_nowMs(nowMs) {
        switch (folder.kind) {
        case ViewKind::AllInboxes:
            m_kind = Kind::Inbox;
            break;
        case ViewKind::Unread:
            m_kind = Kind::Unread;
            break;
        case ViewKind::Flagged:
            m_kind = Kind::Flagged;
            break;
        case ViewKind::Sent:
            m_kind = Kind::Sent;
            break;
        case ViewKind::Snoozed:
            m_kind = Kind::Snoozed;
            break;
        case ViewKind::MailboxInbox:
            m_address = folder.address.toUtf8();
            break;
        default:
            m_kind = Kind::Nothing; // drafts, and a server-side view not opened yet
        }
    }

    // `mayBeSnoozed` is false when the message has no snooze time at all, which spares
    // reading one for every message of a large list.
    bool passes(const Record& message, bool mayBeSnoozed) const {
        const Key& address = jsonKeys::address;
        const Key& isRead = jsonKeys::isRead;
        const auto inboxNow = [&] {
            return isInboxFolder(message) && !(mayBeSnoozed && isSnoozedAt(message, m_nowMs));
        };
        switch (m_kind) {
        case Kind::Everything:
            return true;
        case Kind::Inbox:
            return inboxNow();
        case Kind::Unread:
            return message.isFalse(isRead) && inboxNow();
        case Kind::Flagged:
            return isFlagged(message) && inboxNow();
        case Kind::Sent:
            return isSent(message);
        case Kind::Snoozed:
            return mayBeSnoozed && isSnoozedAt(message, m_nowMs);
        case Kind::Mailbox:
            return message.isText(address) && message.utf8(address) == m_address && inboxNow();
        case Kind::Nothing:
            return false;
        }
        return false;
    }

private:
    enum class Kind { Everything, Inbox, Unread, Flagged, Sent, Snoozed, Mailbox, Nothing };
    ViewFilter(Kind kind, qint64 nowMs) : m_kind(kind), m_nowMs(nowMs) {}

    Kind m_kind = Kind::Mailbox;
    QByteArray m_address;
    qint64 m_nowMs;
};

} // namespace tarnwick
