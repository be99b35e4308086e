#include "client/actions/message_actions.h"

#include "client/actions/rule_template.h"
#include "client/store/combined_views.h"
#include "client/actions/mailbox_api.h"
#include "client/base/async.h"
#include "client/service/errors.h"
#include "client/store/mail_store.h"
#include "client/base/message_facts.h"

namespace tarnwick {

namespace {

bool isOneOf(const QString& action, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (action == QLatin1String(name))
            return true;
    }
    return false;
}

// Whether the action applies to this message in the view that is open.
bool allowed(const MailStore& store, const Record& message, const QString& action) {
    if (isSent(message) && isOneOf(action, {"archive", "delete", "move"}))
        return false;
    if (message.isTrue("live") && isOneOf(action, {"archive", "move"}))
        return false;
    if (combinedArchiveOpen(store))
        return isOneOf(action, {"inbox", "reply", "reply_all", "forward"});
    return true;
}

QString confirmationOf(const QString& action, const MoveTarget& target) {
    if (action == u"archive")
        return QStringLiteral("Archived");
    if (action == u"delete")
        return QStringLiteral("Moved to Trash");
    return QStringLiteral("Moved to ") + target.folderName.value_or(QStringLiteral("folder"));
}

// A JSON value as the text the service expects for ids: texts as they are, numbers in decimal.
QString asText(const Record& record, Key key) {
    if (std::optional<qint64> number = record.integer(key))
        return QString::number(*number);
    return record.text(key);
}

void show(const std::weak_ptr<ActionHost>& host, Notice notice) {
    if (auto shown = host.lock())
        shown->showNotice(std::move(notice));
}

Notice failureNotice(const QString& text) {
    return Notice{text, NoticeLength::Failure, NoticeOrder::AfterCurrent, {}};
}

QCoro::Task<> undoFromNotice(MailStore& store, std::weak_ptr<ActionHost> host, Record undo) {
    try {
        co_await MailboxApi::undoMove(store, undo);
    } catch (const AccountError& error) {
        show(host, failureNotice(error.message()));
    }
}

Notice confirmation(MailStore& store, const std::weak_ptr<ActionHost>& host, const QString& action,
                    const MoveTarget& target, const std::optional<Record>& undo) {
    Notice notice{confirmationOf(action, target),
                  NoticeLength::Confirmation,
                  NoticeOrder::ReplaceCurrent,
                  {}};
    if (undo) {
        notice.length = NoticeLength::UntilDismissed;
        notice.undo = [&store, host, record = *undo] {
            detach(undoFromNotice(store, host, record));
        };
    }
    return notice;
}

} // namespace

void respond(MailStore& store, std::weak_ptr<ActionHost> host, const QString& action) {
    std::optional<Record> selected = store.selected();
    if (!selected || store.folder == u"Drafts" || !allowed(store, *selected, action))
        return;
    auto shown = host.lock();
    if (!shown)
        return;
    if (isOneOf(action, {"inbox", "archive", "delete"})) {
        detach(act(store, host, *selected, action));
    } else if (action == u"move") {
        detach(moveMessage(store, host, *selected));
    } else if (action == u"snooze" || action == u"unsnooze") {
        if (!selected->isTrue("live") && !isSent(*selected))
            shown->snoozeMessage(*selected, action);
    } else if (action == u"reconnect") {
        if (auto box = MailboxApi::mailboxById(store, selected->integer("mailbox_id").value_or(0)))
            shown->askReconnect(*box);
    } else if (action == u"rule") {
        shown->editRule(ruleTemplateFor(*selected));
    } else {
        shown->compose(*selected, action);
    }
}

QCoro::Task<> act(MailStore& store, std::weak_ptr<ActionHost> host, Record message, QString action,
                  MoveTarget target) {
    // The combined Archive and the server folders move their messages through their own views.
    if (combinedArchiveOpen(store) || message.isTrue("live"))
        co_return;
    qint64 id = message.integer("id").value_or(0);
    try {
        std::optional<Record> undo =
            co_await MailboxApi::messageAction(store, id, action, target.folder);
        show(host, confirmation(store, host, action, target, undo));
    } catch (const ReconnectNeeded& needed) {
        if (auto shown = host.lock())
            shown->askReconnect(needed.mailbox());
    } catch (const AccountError& error) {
        show(host, failureNotice(error.message()));
    }
}

QCoro::Task<> moveMessage(MailStore& store, std::weak_ptr<ActionHost> host, Record message) {
    auto shown = host.lock();
    if (!shown)
        co_return;
    auto folders = MailboxApi::mailboxFolders(store, message.integer("mailbox_id").value_or(0));
    auto picking = shown->pickFolder(std::move(folders));
    shown.reset(); // the dialog must not keep the screen alive
    std::optional<Record> folder = co_await std::move(picking);
    if (!folder || host.expired())
        co_return;
    MoveTarget target;
    target.folder = asText(*folder, "id");
    target.folderName = asText(*folder, "name");
    co_await act(store, host, message, QStringLiteral("move"), target);
}

void toggleRead(MailStore& store) {
    std::optional<Record> selected = store.selected();
    if (!selected)
        return;
    MailStore::StateChange change{isUnread(*selected), std::nullopt};
    detach(store.setMessageState(selected->integer("id").value_or(0), change));
}

} // namespace tarnwick
