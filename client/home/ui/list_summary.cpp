/*
 * Builds the message list's title, its scope and its summary line from the store's current view. A
 * live server folder takes precedence over the store's view: its name is the title and its address
 * the scope, unless its "all" flag is set. Otherwise shared views are titled with their own name
 * and have no scope, while other views are titled "Inbox" and use the view's text as scope.
 * listSummary joins the scope, a count and an unread count with the shared separator.
 */
#include "client/home/ui/list_summary.h"

#include "client/base/message_facts.h"
#include "client/base/message_time.h"
#include "client/base/shown_text.h"
#include "client/home/ui/home_texts.h"
#include "client/store/mail_store.h"

namespace tarnwick {
namespace {

// Views that span every mailbox and are titled by their own name.
bool isSharedView(const View& folder) {
    switch (folder.kind) {
    case ViewKind::AllInboxes:
    case ViewKind::Unread:
    case ViewKind::Flagged:
    case ViewKind::Drafts:
    case ViewKind::Sent:
        return true;
    default:
        return false;
    }
}

} // namespace

QString listTitle(const MailStore& store) {
    // A live folder's title is its "name" field, whatever the store's view kind.
    if (store.liveFolder)
        return store.liveFolder->text("name");
    return isSharedView(store.folder) ? viewText(store.folder) : shownText(texts::inboxTitle);
}

QString listScope(const MailStore& store) {
    if (store.liveFolder)
        return store.liveFolder->isTrue("all") ? QString() : store.liveFolder->text("address");
    return isSharedView(store.folder) ? QString() : viewText(store.folder);
}

QString listSummary(const MailStore& store, const RecordList& visible) {
    QStringList parts;
    if (QString scope = listScope(store); !scope.isEmpty())
        parts << scope;
    // In the local Drafts view the count comes from store.drafts instead of the visible messages,
    // and no unread count is added.
    const bool drafts = store.folder.kind == ViewKind::Drafts && !store.liveFolder;
    const qsizetype count = drafts ? qsizetype(store.drafts.size()) : qsizetype(visible.size());
    const QString noun = !store.query.isEmpty()
                             ? QCoreApplication::translate("ListSummary", " results")
                         : drafts ? QCoreApplication::translate("ListSummary", " drafts")
                                  : QCoreApplication::translate("ListSummary", " messages");
    parts << QString::number(count) + noun;
    if (!drafts) {
        // One timestamp is taken for the whole loop, so every message is judged as of the same
        // moment.
        const qint64 now = nowMs();
        qsizetype unread = 0;
        for (const Record& message : visible)
            unread += isUnreadAt(message, now) ? 1 : 0;
        // A count of zero adds no unread part.
        if (unread > 0)
            parts << QString::number(unread) +
                         QCoreApplication::translate("ListSummary", " unread");
    }
    return parts.join(texts::separator);
}

} // namespace tarnwick
