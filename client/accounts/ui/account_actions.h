#pragma once

#include "client/accounts/ui/accounts_dialog.h"
#include "client/actions/action_host.h"
#include "client/base/record.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QWidget;

namespace tarnwick {

class MailStore;

// What the home window does with accounts: the accounts dialog, the add-account wizard over a
// dimmed window, removal and renewing access after asking, and the account groups dialog.
// Notices go to the home window through `notify`; a step that ends after the home window has
// gone shows nothing.
class AccountActions : public QObject {
    Q_OBJECT
public:
    AccountActions(MailStore& store, QWidget* home, std::function<void(Notice)> notify);

    void accounts();
    QCoro::Task<> addAccount();
    QCoro::Task<> removeAccount(Record mailbox);
    QCoro::Task<> askReconnect(Record mailbox);
    void editGroups();
    QCoro::Task<> openPage(QUrl address);

    AccountsDialog* openAccountsDialog() const { return m_accounts; }

signals:
    // The accounts dialog's "Signature" on a mailbox.
    void signatureRequested(Record mailbox);

private:
    void showFailure(const QString& text);

    MailStore& m_store;
    QPointer<QWidget> m_home;
    std::function<void(Notice)> m_notify;
    QPointer<AccountsDialog> m_accounts;
};

// The sentence a failed step shows: an AccountError's own, else the failure's description.
QString failureSentence(const std::exception_ptr& failure);

} // namespace tarnwick
