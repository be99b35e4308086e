#include "client/home/ui/sidebar_menus.h"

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
    // (QStringLiteral inside a coroutine trips g++ 12.)
    QJsonObject change{{QString::fromLatin1("account_grouping"), grouping}};
    try {
        co_await Organizing::savePreferences(store, change);
    } catch (const std::exception&) {
    }
}

void fillGroupingMenu(QMenu* menu, MailStore& store) {
    menu->clear();
    const QString current = Organizing::accountGrouping(store);
    const std::pair<QString, QString> groupings[] = {
        {QCoreApplication::translate("SidebarMenus", "No groups"), QStringLiteral("none")},
        {QCoreApplication::translate("SidebarMenus", "By provider"), QStringLiteral("provider")},
        {QCoreApplication::translate("SidebarMenus", "My groups"), QStringLiteral("custom")},
    };
    for (const auto& [label, value] : groupings) {
        QAction* action = menu->addAction(label);
        action->setCheckable(true);
        action->setChecked(value == current);
        QObject::connect(action, &QAction::triggered, menu,
                         [&store, value = value] { detach(saveGrouping(store, value)); });
    }
    menu->addSeparator();
    // The account groups dialog arrives with account groups.
    menu->addAction(QCoreApplication::translate("SidebarMenus", "Edit my groups…"));
}

} // namespace

QMenu* groupingMenu(MailStore& store, QWidget* parent) {
    auto* menu = new QMenu(parent);
    QObject::connect(menu, &QMenu::aboutToShow, menu,
                     [menu, &store] { fillGroupingMenu(menu, store); });
    fillGroupingMenu(menu, store);
    return menu;
}

} // namespace tarnwick
