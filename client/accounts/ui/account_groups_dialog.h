#pragma once

#include "client/actions/action_host.h"
#include "client/base/record.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tarnwick {

class MailStore;

// What the user chose for a mailbox's group: an existing group, a new one, or none.
namespace groupChoice {
// "New group…" stands for this marker, which no group name can be.
inline const QString newGroup = QString(QChar(0)) + QStringLiteral("new");
inline const QString noGroup = QString();
} // namespace groupChoice

// "Account groups": every mailbox with its colour dot, its address and a button that shows
// its group ("Add to group" when it has none) and lets the user choose another. Follows the
// store while it is open. Any change switches the sidebar to the user's groups.
class AccountGroupsDialog : public QDialog {
    Q_OBJECT
public:
    AccountGroupsDialog(MailStore& store, std::function<void(Notice)> notify,
                        QWidget* parent = nullptr);

    // Asks which group the mailbox goes in and puts it there.
    QCoro::Task<> choose(Record mailbox);

private:
    void redraw();
    QWidget* mailboxRow(const Record& mailbox);
    QCoro::Task<std::optional<QString>> pickGroup(Record mailbox);
    QCoro::Task<std::optional<QString>> askNewGroup();

    MailStore& m_store;
    std::function<void(Notice)> m_notify;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace tarnwick
