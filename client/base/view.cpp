/*
 * Converts views between their in-memory form, a stable name that does not depend on the language,
 * and the translated screen text. One table pairs ten kinds with names that serve both as keys and
 * as English texts, and name() and fromName() read it in opposite directions. The other two kinds
 * are encoded from their fields instead. fromName() falls back to a mailbox inbox, so every text
 * yields some view.
 */
#include "client/base/view.h"

#include <QCoreApplication>

#include <array>
#include <utility>

namespace tarnwick {
namespace {

// A server folder's name is this prefix, the mailbox id, a colon and the folder id: mailbox 7 with
// folder "INBOX.Work" gives "live:7:INBOX.Work".
const QString serverFolderPrefix = QStringLiteral("live:");

// The views whose kind alone names them, with their stable names. The names are also the
// English screen texts, marked here for translation.
struct NamedKind {
    ViewKind kind;
    const char* name;
};
constexpr std::array namedKinds{
    NamedKind{ViewKind::AllInboxes, QT_TRANSLATE_NOOP("View", "All inboxes")},
    NamedKind{ViewKind::Unread, QT_TRANSLATE_NOOP("View", "Unread")},
    NamedKind{ViewKind::Flagged, QT_TRANSLATE_NOOP("View", "Flagged")},
    NamedKind{ViewKind::Sent, QT_TRANSLATE_NOOP("View", "Sent")},
    NamedKind{ViewKind::Snoozed, QT_TRANSLATE_NOOP("View", "Snoozed")},
    NamedKind{ViewKind::Drafts, QT_TRANSLATE_NOOP("View", "Drafts")},
    NamedKind{ViewKind::Archive, QT_TRANSLATE_NOOP("View", "Archive")},
    NamedKind{ViewKind::Junk, QT_TRANSLATE_NOOP("View", "Junk")},
    NamedKind{ViewKind::Trash, QT_TRANSLATE_NOOP("View", "Trash")},
    NamedKind{ViewKind::AllFolders, QT_TRANSLATE_NOOP("View", "All folders")},
};

// Returns null for MailboxInbox and ServerFolder, which are not in the table; name() handles those
// two kinds before calling this, and viewText() tests for null.
const char* fixedName(ViewKind kind) {
    for (const NamedKind& named : namedKinds) {
        if (named.kind == kind)
            return named.name;
    }
    return nullptr;
}

} // namespace

View View::mailboxInbox(QString address) {
    View view(ViewKind::MailboxInbox);
    view.address = std::move(address);
    return view;
}

View View::serverFolder(qint64 mailboxId, QString folderId) {
    View view(ViewKind::ServerFolder);
    view.mailboxId = mailboxId;
    view.folderId = std::move(folderId);
    return view;
}

// Archive, Junk, Trash, AllFolders and ServerFolder are read from the service; every other kind,
// MailboxInbox included, counts as local.
bool View::isLocal() const {
    switch (kind) {
    case ViewKind::Archive:
    case ViewKind::Junk:
    case ViewKind::Trash:
    case ViewKind::AllFolders:
    case ViewKind::ServerFolder:
        return false;
    default:
        return true;
    }
}

QString View::name() const {
    if (kind == ViewKind::MailboxInbox)
        return address;
    if (kind == ViewKind::ServerFolder)
        return serverFolderPrefix + QString::number(mailboxId) + u':' + folderId;
    return QString::fromLatin1(fixedName(kind));
}

// Fixed names are tried first, then the "live:" form; any other text, an empty one included,
// becomes a mailbox inbox with that text as its address.
View View::fromName(const QString& name) {
    for (const NamedKind& named : namedKinds) {
        if (name == QLatin1String(named.name))
            return named.kind;
    }
    if (name.startsWith(serverFolderPrefix)) {
        const QString rest = name.mid(serverFolderPrefix.size());
        // Only the first colon after the prefix ends the mailbox id, so a folder id may hold
        // colons: "live:7:a:b" gives folder "a:b". With no colon, indexOf gives -1 and the colon >
        // 0 test fails; a non-numeric id fails isNumber; either way the text falls through to a
        // mailbox inbox.
        const qsizetype colon = rest.indexOf(u':');
        bool isNumber = false;
        const qint64 mailbox = rest.left(colon).toLongLong(&isNumber);
        if (colon > 0 && isNumber)
            return serverFolder(mailbox, rest.mid(colon + 1));
    }
    return mailboxInbox(name);
}

QString viewText(const View& view) {
    if (const char* name = fixedName(view.kind))
        return QCoreApplication::translate("View", name);
    return view.kind == ViewKind::MailboxInbox ? view.address : view.folderId;
}

} // namespace tarnwick
