/*
 * Builds the account button's drop-down menu and rebuilds its contents each time it is about to
 * open, so the signed-in address, the server host and whether the saved-demo entry appears match
 * the store at that moment. accountMenu only creates the styled, empty QMenu and connects
 * aboutToShow to fillMenu. fillMenu clears the menu, adds a disabled header widget made by
 * signedInHeader, then adds the entries made by menuItem, each wired to a handler or a store call.
 * The store is captured by reference, so it has to outlive the menu.
 */
#include "client/home/ui/account_menu.h"

#include "client/base/async.h"
#include "client/platform/platform.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/theme/ui/theme_style.h"
#include "client/widgets/avatar.h"
#include "client/widgets/icons.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace tarnwick {
namespace {

// The header is a row holding a 34-pixel avatar made from the address alone, then a two-line
// column with a faint caption over the address; the column gets stretch 1, so it takes the width
// the avatar leaves.
QWidget* signedInHeader(const QString& address, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 10, 16, 10);
    row->setSpacing(12);
    row->addWidget(new Avatar(QString(), address, 34, header));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* caption = new QLabel(QCoreApplication::translate("AccountMenu", "Signed in as"), header);
    caption->setFont(uiFont(11.5));
    caption->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(faint())));
    auto* who = new QLabel(address, header);
    who->setFont(uiFont(13.5, Weight::Medium));
    // The menu opens from the top bar, whose labels are white: the address names its own colour.
    who->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(ink())));
    texts->addWidget(caption);
    texts->addWidget(who);
    row->addLayout(texts, 1);
    return header;
}

// One entry: an 18 icon in the muted colour, 12 of space, the text; 38 high.
QAction* menuItem(QMenu* menu, const QString& value, Icon icon, const QString& text) {
    // The value stored as the action's data ("accounts", "web", "saved_demo", "logout") names the
    // entry independently of its translated text.
    QAction* action = menu->addAction(makeIcon(icon, themeColor(sub()), 18), text);
    action->setData(value);
    return action;
}

void fillMenu(QMenu* menu, MailStore& store, const AccountMenuHandlers& handlers) {
    // Clearing first keeps repeated openings from stacking duplicate entries; actions the menu
    // owns are deleted along with their connections.
    menu->clear();
    auto* header = new QWidgetAction(menu);
    header->setDefaultWidget(signedInHeader(store.email, menu));
    // Disabled, so the header row cannot be chosen or triggered like the entries below it.
    header->setEnabled(false);
    menu->addAction(header);
    menu->addSeparator();
    QObject::connect(menuItem(menu, QStringLiteral("accounts"), Icon::AtSign,
                              QCoreApplication::translate("AccountMenu", "Accounts")),
                     &QAction::triggered, menu, [handlers] { handlers.openAccounts(); });
    // The entry's label shows only the host of store.server, while a click opens the whole parsed
    // URL.
    const QUrl origin(store.server);
    QObject::connect(
        menuItem(menu, QStringLiteral("web"), Icon::OpenInNew,
                 QCoreApplication::translate("AccountMenu", "Open %1").arg(origin.host())),
        &QAction::triggered, menu, [origin] {
            // If the platform offers no URL opener, the click does nothing; detach starts the open
            // without waiting for it.
            if (auto opener = platform().urls)
                detach(openWebLink(*opener, origin));
        });
    // The entry appears only when both flags hold; otherwise only a separator and "Sign out"
    // follow "Open <host>".
    if (store.production && store.hasSavedLegacyProfile) {
        QObject::connect(menuItem(menu, QStringLiteral("saved_demo"), Icon::History,
                                  QCoreApplication::translate("AccountMenu", "Saved local demo")),
                         &QAction::triggered, menu,
                         [&store] { detach(store.returnToSavedLegacyProfile()); });
    }
    menu->addSeparator();
    QObject::connect(menuItem(menu, QStringLiteral("logout"), Icon::Logout,
                              QCoreApplication::translate("AccountMenu", "Sign out")),
                     &QAction::triggered, menu, [handlers] { handlers.signOut(); });
}

} // namespace

QMenu* accountMenu(MailStore& store, AccountMenuHandlers handlers, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 38px; padding: 0 18px 0 14px; }"
                                       "QMenu::icon { padding-left: 14px; }"));
    // The handlers are copied into the connection, while the store is held by reference, so each
    // refill reads its current state.
    QObject::connect(menu, &QMenu::aboutToShow, menu,
                     [menu, &store, handlers] { fillMenu(menu, store, handlers); });
    return menu;
}

} // namespace tarnwick
