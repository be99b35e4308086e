#pragma once

#include "client/base/record.h"

#include <QDialog>
#include <QUrl>

class QVBoxLayout;

namespace tarnwick {
enum class Icon : char16_t;
}

namespace tarnwick {

class MailStore;

// The mailboxes joined to the account, each with its avatar, address and kind (or its last
// problem), a signature button and, for every mailbox but the service's own, "Allow changes"
// (when it may only be read and sent from) and removal; then "Add an email account" and
// links to the service's pages for the user's own account. The dialog only asks: the home
// window answers its signals.
class AccountsDialog : public QDialog {
    Q_OBJECT
public:
    AccountsDialog(const MailStore& store, QWidget* parent = nullptr);

    // The link rows' texts and addresses, in order.
    static std::vector<std::pair<QString, QUrl>> links(const MailStore& store);

signals:
    void signatureRequested(Record mailbox);
    void allowChangesRequested(Record mailbox);
    void removeRequested(Record mailbox);
    void addAccountRequested();
    void pageRequested(QUrl address);

private:
    QWidget* mailboxRow(const Record& mailbox);
    QWidget* addRow();
    QWidget* linkTile(Icon icon, const QString& text, const QUrl& url);
};

} // namespace tarnwick
