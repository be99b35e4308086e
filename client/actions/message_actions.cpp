/*
 * Carries out what the user picks for the selected message. respond checks the selection, the open
 * view and the action's rules. It then either starts act or moveMessage without awaiting them, or
 * hands snooze, reconnect, rule and compose to the ActionHost. act picks one of three paths: the
 * combined Archive, a live server-side message, or a synchronised message moved through
 * MailboxApi. It turns the outcome into a notice. The host is held weakly throughout and locked
 * before each use, so a closed screen simply gets no notice.
 */
#include "client/actions/message_actions.h"
#include "client/base/json_keys.h"

#include "client/actions/mailbox_api.h"
#include "client/actions/message_state.h"
#include "client/actions/rule_template.h"
#include "client/base/async.h"
#include "client/base/message_facts.h"
#include "client/base/person.h"
#include "client/folders/combined_folders.h"
#include "client/folders/live_folders.h"
#include "client/service/errors.h"
#include "client/store/combined_views.h"
#include "client/store/mail_store.h"
#include "client/views/visible_list.h"

#include <QCoreApplication>

#include <algorithm>

namespace tarnwick {

namespace {

bool isOneOf(MessageAction action, std::initializer_list<MessageAction> actions) {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
}

// Whether the action applies to this message in the view that is open.
bool allowed(const MailStore& store, const Record& message, MessageAction action) {
    // Sent mail can never be archived, deleted or moved, in any view.
    if (isSent(message) &&
        isOneOf(action, {MessageAction::Archive, MessageAction::Delete, MessageAction::Move}))
        return false;
    // Live messages may still be deleted, but not archived or moved.
    if (message.isTrue(jsonKeys::live) &&
        isOneOf(action, {MessageAction::Archive, MessageAction::Move}))
        return false;
    // In the combined Archive only Inbox and the three compose actions pass; everything else is
    // refused here.
    if (combinedArchiveOpen(store))
        return isOneOf(action, {MessageAction::Inbox, MessageAction::Reply, MessageAction::ReplyAll,
                                MessageAction::Forward});
    return true;
}

// Any action but Archive and Delete gets "Moved to" plus the target's folder name, or the word
// "folder" when the target has none.
QString confirmationOf(MessageAction action, const MoveTarget& target) {
    if (action == MessageAction::Archive)
        return QCoreApplication::translate("MessageActions", "Archived");
    if (action == MessageAction::Delete)
        return QCoreApplication::translate("MessageActions", "Moved to Trash");
    return QCoreApplication::translate("MessageActions", "Moved to %1")
        .arg(target.folderName.value_or(QCoreApplication::translate("MessageActions", "folder")));
}

// A JSON value as the text the service expects for ids: texts as they are, numbers in decimal.
QString asText(const Record& record, Key key) {
    // Example: an id stored as the number 42 gives "42"; a text id such as "inbox" is returned as
    // it is.
    if (std::optional<qint64> number = record.integer(key))
        return QString::number(*number);
    return record.text(key);
}

// When the screen has gone, the notice is dropped without error.
void show(const std::weak_ptr<ActionHost>& host, Notice notice) {
    if (auto shown = host.lock())
        shown->showNotice(std::move(notice));
}

Notice failureNotice(const QString& text) {
    return Notice{text, NoticeLength::Failure, NoticeOrder::AfterCurrent, {}};
}

// Catches only AccountError, the kind undoMove reports for a refusal or an unreachable service,
// and shows it as a failure notice.
QCoro::Task<> undoFromNotice(MailStore& store, std::weak_ptr<ActionHost> host, Record undo) {
    try {
        co_await MailboxApi::undoMove(store, undo);
    } catch (const AccountError& error) {
        show(host, failureNotice(error.message()));
    }
}

// ReplaceCurrent, so a new confirmation takes the place of the previous one at once.
Notice confirmation(MailStore& store, const std::weak_ptr<ActionHost>& host, MessageAction action,
                    const MoveTarget& target, const std::optional<Record>& undo) {
    Notice notice{confirmationOf(action, target),
                  NoticeLength::Confirmation,
                  NoticeOrder::ReplaceCurrent,
                  {}};
    // The undo callback captures the store by reference, the host weakly and a copy of the record,
    // so the store must outlive the notice.
    if (undo) {
        notice.length = NoticeLength::UntilDismissed;
        notice.undo = [&store, host, record = *undo] {
            detach(undoFromNotice(store, host, record));
        };
    }
    return notice;
}

} // namespace

void respond(MailStore& store, std::weak_ptr<ActionHost> host, MessageAction action) {
    std::optional<Record> selected = tarnwick::selected(store);
    // Nothing happens without a selection, in Drafts, or for an action the view does not allow.
    if (!selected || store.folder.kind == ViewKind::Drafts || !allowed(store, *selected, action))
        return;
    auto shown = host.lock();
    if (!shown)
        return;
    if (isOneOf(action, {MessageAction::Inbox, MessageAction::Archive, MessageAction::Delete})) {
        detach(act(store, host, *selected, action));
    } else if (action == MessageAction::Move) {
        detach(moveMessage(store, host, *selected));
    } else if (action == MessageAction::Snooze || action == MessageAction::Unsnooze) {
        // Snooze and Unsnooze silently do nothing for live or sent messages.
        if (!selected->isTrue(jsonKeys::live) && !isSent(*selected))
            shown->snoozeMessage(*selected, action);
    } else if (action == MessageAction::Reconnect) {
        // A missing mailbox id looks up 0; when no mailbox matches, nothing is offered.
        if (auto box =
                MailboxApi::mailboxById(store, selected->integer(jsonKeys::mailboxId).value_or(0)))
            shown->askReconnect(*box);
    } else if (action == MessageAction::Rule) {
        shown->editRule(ruleTemplateFor(*selected));
    } else {
        // Only Reply, ReplyAll and Forward reach this branch.
        shown->compose(*selected, action);
    }
}

namespace {

QString movedToInbox() {
    return QCoreApplication::translate("MessageActions", "Moved to Inbox");
}

Notice briefConfirmation(const QString& text) {
    return Notice{text, NoticeLength::Confirmation, NoticeOrder::AfterCurrent, {}};
}

// The combined Archive only gives mail back to the inbox.
QCoro::Task<std::optional<Notice>> actInArchive(MailStore& store, qint64 id, MessageAction action) {
    // Any action but Inbox gives no notice and changes nothing.
    if (action != MessageAction::Inbox)
        co_return std::nullopt;
    co_await LiveFolders::unarchive(store, id);
    co_return briefConfirmation(movedToInbox());
}

// A message of a server-side view goes back to the inbox or to the trash, straight on the
// server; the combined Trash deletes nothing further.
QCoro::Task<std::optional<Notice>> actOnLive(MailStore& store, qint64 id, MessageAction action) {
    using LiveFolders::LiveAction;
    // Inbox from the combined Junk uses the "Not junk" wording instead.
    const bool junk = combinedJunkOpen(store);
    if (action == MessageAction::Inbox) {
        co_await LiveFolders::liveMove(store, id, LiveAction::Inbox);
        co_return briefConfirmation(
            junk ? QCoreApplication::translate("MessageActions", "Not junk · moved to Inbox")
                 : movedToInbox());
    }
    // Delete in the combined Trash does nothing and shows no notice; Archive and Move never reach
    // here because allowed refuses them for live messages.
    if (action != MessageAction::Delete || combinedTrashOpen(store))
        co_return std::nullopt;
    co_await LiveFolders::liveMove(store, id, LiveAction::Delete);
    co_return briefConfirmation(QCoreApplication::translate("MessageActions", "Moved to Trash"));
}

} // namespace

QCoro::Task<> act(MailStore& store, std::weak_ptr<ActionHost> host, Record message,
                  MessageAction action, MoveTarget target) {
    qint64 id = message.integer(jsonKeys::id).value_or(0);
    try {
        std::optional<Notice> done;
        // The combined Archive is checked first, so its rule applies even to live messages.
        if (combinedArchiveOpen(store)) {
            done = co_await actInArchive(store, id, action);
        } else if (message.isTrue(jsonKeys::live)) {
            done = co_await actOnLive(store, id, action);
        } else {
            std::optional<Record> undo =
                co_await MailboxApi::messageAction(store, id, action, target.folder);
            done = confirmation(store, host, action, target, undo);
        }
        // A nullopt result means nothing was done, so no notice is shown.
        if (done)
            show(host, *done);
    } catch (const ReconnectNeeded& needed) {
        if (auto shown = host.lock())
            shown->askReconnect(needed.mailbox());
    } catch (const AccountError& error) {
        show(host, failureNotice(error.message()));
    }
}

// Inbox messages match a folder whose kind or id is "inbox". Other messages compare their folder
// text with the folder's id or kind, so a message in folder 7 excludes the folder with id 7. An
// empty folder matches nothing.
bool isCurrentFolder(const Record& folder, const Record& message) {
    if (isInboxFolder(message))
        return folder.text("kind") == u"inbox" || asText(folder, "id") == u"inbox";
    const QString current = asText(message, "folder");
    if (current.isEmpty())
        return false;
    return asText(folder, "id") == current || folder.text("kind") == current;
}

namespace {

// The folders a message can move to: all but the one it is in.
QCoro::Task<RecordList> otherFolders(QCoro::Task<RecordList> folders, Record message) {
    RecordList targets;
    // The folder list is awaited once; the loop then moves each kept record into the result.
    for (Record& folder : co_await std::move(folders)) {
        if (!isCurrentFolder(folder, message))
            targets.push_back(std::move(folder));
    }
    co_return targets;
}

} // namespace

QCoro::Task<> moveMessage(MailStore& store, std::weak_ptr<ActionHost> host, Record message) {
    auto shown = host.lock();
    if (!shown)
        co_return;
    // The task is handed to the host's dialog unawaited; the dialog awaits it while it is showing.
    auto folders = otherFolders(
        MailboxApi::mailboxFolders(store, message.integer(jsonKeys::mailboxId).value_or(0)),
        message);
    auto picking = shown->pickFolder(std::move(folders));
    shown.reset(); // the dialog must not keep the screen alive
    std::optional<Record> folder = co_await std::move(picking);
    // A cancelled dialog or a closed screen moves nothing.
    if (!folder || host.expired())
        co_return;
    MoveTarget target;
    target.folder = asText(*folder, jsonKeys::id);
    target.folderName = asText(*folder, "name");
    co_await act(store, host, message, MessageAction::Move, target);
}

void toggleRead(MailStore& store) {
    std::optional<Record> selected = tarnwick::selected(store);
    if (!selected)
        return;
    StateChange change{isUnread(*selected), std::nullopt};
    // Started detached, so toggleRead returns before the service answers; a record with no id uses
    // 0.
    detach(setMessageState(store, selected->integer(jsonKeys::id).value_or(0), change));
}

} // namespace tarnwick
