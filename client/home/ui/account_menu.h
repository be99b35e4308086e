#pragma once

#include <functional>

class QMenu;
class QWidget;

namespace tarnwick {

class MailStore;

struct AccountMenuHandlers {
    std::function<void()> openAccounts;
    std::function<void()> signOut;
};

// The account button's menu: who is signed in, "Accounts", "Open <host>", "Saved local demo"
// (while the production profile is active and a legacy one is saved) and "Sign out".
QMenu* accountMenu(MailStore& store, AccountMenuHandlers handlers, QWidget* parent);

} // namespace tarnwick
