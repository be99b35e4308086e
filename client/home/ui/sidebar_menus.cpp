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
        co_await Organizing::savePreferences(store, change);
    } catch (const std::exception&) {
    }
}

void fillGroupingMenu(QMenu* menu, MailStore& store, const std::function<void()>& editGroups) {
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
    fillGroupingMenu(menu, store, editGroups);
    return menu;
}

QWidget* folderToggle(MailStore& store, const QString& address) {
    auto* button = new QToolButton;
    button->setFixedSize(22, 22);
    qint64 id = 0;
    for (const Record& box : store.boxes) {
        if (box.text("address") == address)
            id = box.integer("id").value_or(0);
    }
    const bool loading = store.loadingFolders.contains(id);
    const bool shown = store.expandedMailboxes.contains(id);
    const QString tip = shown ? QCoreApplication::translate("Sidebar", "Hide folders")
                              : QCoreApplication::translate("Sidebar", "Show folders");
    button->setToolTip(tip);
    // Every account has one: the name says whose folders.
    button->setAccessibleName(
        shown ? QCoreApplication::translate("Sidebar", "Hide folders of %1").arg(address)
              : QCoreApplication::translate("Sidebar", "Show folders of %1").arg(address));
    if (loading)
        button->setText(QCoreApplication::translate("SidebarMenus", "…"));
    else
        button->setIcon(makeIcon(shown ? Icon::ArrowUp : Icon::ArrowDown, themeColor(sub()), 18));
    // Showing a mailbox's server folders arrives with the server-folder browser.
    return button;
}

} // namespace tarnwick
