#pragma once

#include "client/base/record.h"
#include "client/base/view.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tarnwick {

class MailStore;
class NavItem;
struct NavEntry;

// What the sidebar asks of the home screen.
struct SidebarHandlers {
    std::function<void(const View& view)> pick;
    std::function<void()> compose;
    std::function<void()> addAccount;
    std::function<void()> editGroups;
};

// The number of messages snoozed now.
int snoozedNow(const MailStore& store);

// The sidebar of views and accounts, on the rail colour: "New mail", the favourite views
// with their counts, the mailboxes, and the sync status line.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    Sidebar(MailStore& store, SidebarHandlers handlers, QWidget* parent = nullptr);

    // Redraws from the store; rows that stay keep their widgets (and keyboard focus).
    void refresh();

    NavItem* item(const QString& key) const;
    QStringList itemKeys() const;
    QLineEdit* accountFilter() const { return m_filter; }
    QString statusText() const;
    bool showsNoMatch() const;

private:
    void buildHeader();
    QWidget* buildAccountsLabel();
    QWidget* buildStatusLine();
    std::vector<NavEntry> favouriteEntries() const;
    std::vector<NavEntry> accountEntries() const;
    void place(QVBoxLayout* layout, std::vector<NavItem*>& items,
               const std::vector<NavEntry>& entries);
    void activate(const QString& key);
    void refreshStatus();

    MailStore& m_store;
    SidebarHandlers m_handlers;
    QVBoxLayout* m_favourites = nullptr;
    QVBoxLayout* m_accounts = nullptr;
    std::vector<NavItem*> m_favouriteItems;
    std::vector<NavItem*> m_accountItems;
    QLineEdit* m_filter = nullptr;
    QLabel* m_noMatch = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QSet<QString> m_collapsedGroups;     // account groups shown folded
    std::optional<bool> m_statusOffline; // what the status icon shows
};

} // namespace tarnwick
