/*
 * Builds the account-grouping popup menu and keeps it current: the menu is refilled from the
 * store's saved grouping each time it is about to show, so the check mark follows the stored value
 * rather than the last click. Choosing a grouping starts a detached save of the preference, and
 * the edit entry only runs the caller's callback.
 */
#include "client/home/ui/sidebar_menus.h"

#include "client/accounts/account_groups.h"
#include "client/base/async.h"
#include "client/organize/preferences.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/icons.h"

#include <QCoreApplication>
#include <QMenu>
#include <QToolButton>

namespace tarnwick {
namespace {

// A grouping that cannot be saved stays as it was; the menu shows the stored one again.
QCoro::Task<> saveGrouping(MailStore& store, QString grouping) {
    QJsonObject change{{groupingPreference, grouping}};
    try {
        // Errors are swallowed so the detached task ends quietly; the next refill on aboutToShow
        // shows the stored grouping again.
        co_await Organizing::savePreferences(store, change);
    } catch (const std::exception&) {
    }
}

void fillGroupingMenu(QMenu* menu, MailStore& store, const std::function<void()>& editGroups) {
    // Cleared first because the menu is refilled on every show; without this the entries would
    // pile up.
    menu->clear();
    const QString current = Organizing::accountGrouping(store);
    const std::pair<QString, QString> groupings[] = {
        {QCoreApplication::translate("SidebarMenus", "No groups"), groupingMode::none},
        {QCoreApplication::translate("SidebarMenus", "By provider"), groupingMode::provider},
        {QCoreApplication::translate("SidebarMenus", "My groups"), groupingMode::custom},
    };
    for (const auto& [label, value] : groupings) {
        QAction* action = menu->addAction(label);
        action->setCheckable(true);
        action->setChecked(value == current);
        QObject::connect(action, &QAction::triggered, menu,
                         [&store, value = value] { detach(saveGrouping(store, value)); });
    }
    menu->addSeparator();
    QObject::connect(
        menu->addAction(QCoreApplication::translate("SidebarMenus", "Edit my groups…")),
        &QAction::triggered, menu, editGroups);
}

} // namespace

QMenu* groupingMenu(MailStore& store, QWidget* parent, std::function<void()> editGroups) {
    auto* menu = new QMenu(parent);
    QObject::connect(menu, &QMenu::aboutToShow, menu,
                     [menu, &store, editGroups] { fillGroupingMenu(menu, store, editGroups); });
    // Filled once now as well, so the menu already has its entries before the first aboutToShow.
    fillGroupingMenu(menu, store, editGroups);
    return menu;
}

} // namespace tarnwick
