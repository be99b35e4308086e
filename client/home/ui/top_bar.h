#pragma once

#include "client/home/ui/home_layout.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace tarnwick {

class BusySpinner;
class MailStore;
class SearchField;

// What the top bar's buttons ask of the home screen.
struct TopBarHandlers {
    std::function<void()> openSidebar;
    std::function<void()> signOut;
    std::function<void()> openAccounts;
};

// The top bar (50 high, brand dark): "Folders" menu button, product mark, search field,
// offline mark, sync button and account button with its menu.
class TopBar : public QWidget {
    Q_OBJECT
public:
    TopBar(MailStore& store, SearchField* search, TopBarHandlers handlers,
           QWidget* parent = nullptr);

    // Shows the menu button and the search field as the layout asks; in the narrow layout the
    // home screen moves the search field into the list.
    void setLayoutKind(HomeLayout layout);
    // Follows the store's offline and syncing flags.
    void refresh();

    QToolButton* accountButton() const { return m_account; }

private:
    QToolButton* iconButton(const QString& tip);

    MailStore& m_store;
    TopBarHandlers m_handlers;
    QToolButton* m_menu;
    SearchField* m_search;
    QWidget* m_searchSlot;
    QLabel* m_offline;
    QToolButton* m_sync;
    BusySpinner* m_spinner;
    QToolButton* m_account;
};

} // namespace tarnwick
