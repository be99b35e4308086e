/*
 * Links the home window's account commands to dialogs and service calls. accounts() opens the
 * accounts dialog and turns each of its requests into a coroutine started with detach. Each
 * coroutine keeps a QPointer to this object and checks it after every await, because this object,
 * the home window or the accounts dialog can be destroyed while a question or request is pending.
 * Exceptions are caught as exception_ptr, turned into a sentence by failureSentence, and passed to
 * the notify callback as a Failure notice.
 */
#include "client/accounts/ui/account_actions.h"

#include "client/accounts/joining_mailboxes.h"
#include "client/accounts/reconnecting.h"
#include "client/accounts/removing_mailboxes.h"
#include "client/accounts/ui/account_groups_dialog.h"
#include "client/accounts/ui/accounts_dialog.h"
#include "client/accounts/ui/add_account.h"
#include "client/accounts/ui/question_dialog.h"
#include "client/base/async.h"
#include "client/base/json_keys.h"
#include "client/base/shown_text.h"
#include "client/organize/ui/dialog_parts.h"
#include "client/service/errors.h"
#include "client/service/service_json.h"

#include <QCoreApplication>
#include <QEvent>

namespace tarnwick {
namespace {

// Every string here is looked up in the "AccountActions" translation context.
QString translated(const char* text) {
    return QCoreApplication::translate("AccountActions", text);
}

// (The questions are built outside the coroutines: a braced temporary inside a co_await
// expression is destroyed twice by g++ 12.)
Question removalQuestion(const QString& address) {
    Question question;
    question.title = translated("Remove %1?").arg(address);
    question.body = translated("Its mail is removed from Tarnwick on all your devices. The "
                               "mailbox itself and its messages stay with your email provider.");
    question.no = translated("Cancel");
    question.yes = translated("Remove");
    question.look = YesLook::Danger;
    return question;
}

Question reconnectQuestion(const QString& address, const QString& provider) {
    Question question;
    question.title = translated("Allow Tarnwick to manage this mailbox");
    question.body = translated("%1 was connected with read and send access only. To archive, "
                               "delete, move and keep read status in step with %2, sign in once "
                               "more and allow Tarnwick to manage your mail.")
                        .arg(address, provider);
    question.no = translated("Not now");
    question.yes = translated("Continue to %1").arg(provider);
    return question;
}

// Darkens the home window while the wizard is open over it, and follows its size.
class Backdrop : public QWidget {
public:
    // A child of home that covers its whole rect. It ignores the mouse and is raised above home's
    // other children, so it only tints them.
    explicit Backdrop(QWidget* home) : QWidget(home) {
        setAttribute(Qt::WA_StyledBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 82);"));
        setGeometry(home->rect());
        home->installEventFilter(this);
        raise();
        show();
    }

protected:
    // Returns false so home still handles its own resize after the backdrop has matched it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == parentWidget())
            setGeometry(parentWidget()->rect());
        return false;
    }
};

} // namespace

// Rethrowing lets the catch clauses pick by type, tried in order from the most specific service
// errors down to std::exception. Anything else gets the generic sentence.
QString failureSentence(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AccountError& error) {
        return shownText(error.message());
    } catch (const ReconnectNeeded& needed) {
        return needed.toString();
    } catch (const RequestFailed&) {
        return shownText(texts::unreachable);
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
    }
    return shownText(texts::somethingWrong);
}

AccountActions::AccountActions(MailStore& store, QWidget* home, std::function<void(Notice)> notify)
    : QObject(home), m_store(store), m_home(home), m_notify(std::move(notify)) {}

// Without a notify callback the failure is not shown anywhere.
void AccountActions::showFailure(const QString& text) {
    Notice notice;
    notice.text = text;
    notice.length = NoticeLength::Failure;
    if (m_notify)
        m_notify(std::move(notice));
}

void AccountActions::accounts() {
    auto* dialog = new AccountsDialog(m_store, m_home);
    // The dialog is freed when it closes. m_accounts is a QPointer, so it becomes null then, and
    // removeAccount falls back to home.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_accounts = dialog;
    connect(dialog, &AccountsDialog::signatureRequested, this, &AccountActions::signatureRequested);
    connect(dialog, &AccountsDialog::allowChangesRequested, this,
            [this](Record mailbox) { detach(askReconnect(std::move(mailbox))); });
    connect(dialog, &AccountsDialog::removeRequested, this,
            [this](Record mailbox) { detach(removeAccount(std::move(mailbox))); });
    connect(dialog, &AccountsDialog::addAccountRequested, this, [this] { detach(addAccount()); });
    connect(dialog, &AccountsDialog::pageRequested, this,
            [this](QUrl address) { detach(openPage(std::move(address))); });
    // open() returns at once; the dialog's signals drive everything after this.
    dialog->open();
}

QCoro::Task<> AccountActions::addAccount() {
    // Without home there is no window to dim or to own the wizard.
    if (!m_home)
        co_return;
    QPointer<Backdrop> backdrop = new Backdrop(m_home);
    QPointer<AddAccount> wizard = new AddAccount(m_store, m_notify, m_home);
    wizard->open();
    co_await untilClosed(wizard);
    // The backdrop goes once the wizard closes. The wizard may already have been deleted, which
    // the QPointer checks allow for.
    delete backdrop.data();
    if (wizard)
        wizard->deleteLater();
}

QCoro::Task<> AccountActions::removeAccount(Record mailbox) {
    QPointer<AccountActions> self = this;
    const QString address = mailbox.text(jsonKeys::address);
    // The removal question appears over the accounts dialog while it is open, otherwise over home.
    QWidget* over = m_accounts ? static_cast<QWidget*>(m_accounts.data()) : m_home.data();
    const bool confirmed = co_await ask(over, removalQuestion(address));
    // Stops if the user declined, or if this object or home went away while the question was
    // shown.
    if (!confirmed || !self || !m_home)
        co_return;
    // The accounts dialog closes before the request starts.
    if (m_accounts)
        m_accounts->close();
    std::exception_ptr failure;
    try {
        // A mailbox with no integer id is sent as 0.
        co_await MailboxApi::removeMailbox(m_store, mailbox.integer(jsonKeys::id).value_or(0));
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked again after the request, since showFailure and m_notify belong to this object, which
    // may have been destroyed while waiting.
    if (!self)
        co_return;
    if (failure) {
        showFailure(failureSentence(failure));
        co_return;
    }
    Notice notice;
    notice.text = translated("%1 was removed").arg(address);
    if (m_notify)
        m_notify(std::move(notice));
}

QCoro::Task<> AccountActions::askReconnect(Record mailbox) {
    QPointer<AccountActions> self = this;
    const QString address = mailbox.contains(jsonKeys::address) ? mailbox.text(jsonKeys::address)
                                                                : translated("this account");
    // Every provider other than exactly "google", including a missing one, is named Microsoft in
    // the question.
    const QString provider =
        QString::fromLatin1(mailbox.text("provider") == u"google" ? "Google" : "Microsoft");
    // This question is always shown over home, even when the request came from the accounts
    // dialog.
    const bool confirmed = co_await ask(m_home, reconnectQuestion(address, provider));
    if (!confirmed || !self || !m_home)
        co_return;
    std::exception_ptr failure;
    try {
        co_await MailboxApi::reconnect(m_store, mailbox);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showFailure(failureSentence(failure));
        co_return;
    }
    Notice notice;
    notice.text = translated("Finish in your browser, then come back here.");
    notice.length = NoticeLength::Failure; // four seconds: there is something to do
    if (m_notify)
        m_notify(std::move(notice));
}

void AccountActions::editGroups() {
    // Freed on close; nothing here keeps a pointer to it.
    auto* dialog = new AccountGroupsDialog(m_store, m_notify, m_home);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

QCoro::Task<> AccountActions::openPage(QUrl address) {
    QPointer<AccountActions> self = this;
    const bool opened = co_await MailboxApi::openInBrowser(std::move(address));
    // No failure is shown if this object went away while the browser was being opened.
    if (!opened && self)
        showFailure(translated("Could not open the page."));
}

} // namespace tarnwick
