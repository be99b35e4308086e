#pragma once

#include <QString>

namespace tarnwick {

// What the message list shows. Local views are computed on the device from the synchronised
// mail; the others are read from the service on demand.
enum class ViewKind {
    AllInboxes,   // inbox mail of every mailbox; the view a store starts in
    Unread,       // unread inbox mail
    Flagged,      // flagged inbox mail
    Sent,         // sent mail
    Snoozed,      // mail snoozed until a later time
    Drafts,       // the drafts list
    MailboxInbox, // one mailbox's inbox (`address`)
    Archive,      // the service's archive of every mailbox
    Junk,         // every mailbox's junk folder
    Trash,        // every mailbox's trash folder
    AllFolders,   // the service's search in every folder of every mailbox
    ServerFolder, // one folder of one mailbox on the server (`mailboxId`, `folderId`)
};

// The current view: its kind and, where the kind needs them, the mailbox and folder.
struct View {
    ViewKind kind = ViewKind::AllInboxes;
    QString address;      // MailboxInbox
    qint64 mailboxId = 0; // ServerFolder
    QString folderId;     // ServerFolder

    View() = default;
    View(ViewKind viewKind) : kind(viewKind) {} // NOLINT: a kind alone is a whole view
    static View mailboxInbox(QString address);
    static View serverFolder(qint64 mailboxId, QString folderId);

    bool operator==(const View& other) const = default;

    // Views computed on the device; the others open a server-side view.
    bool isLocal() const;

    // A stable name of the view that never changes with the language: "All inboxes", the
    // mailbox's address, "live:" + mailbox id + ":" + folder id, … It is what a view that
    // must return to another keeps, and what the sidebar keys its rows by.
    QString name() const;
    // The view of a name given by `name()`; any other text names a mailbox's inbox.
    static View fromName(const QString& name);
};

// The view's name as the screen shows it, translated. A mailbox's inbox shows its address; a
// server folder has its name in the open view's descriptor, so it shows its folder id here.
QString viewText(const View& view);

} // namespace tarnwick
