/*
 * Lays out the app's top bar from left to right: sidebar button, mark and name, a stretching slot
 * for the search field, offline icon, sync button with a spinner twin, and the account button with
 * its popup menu. Clicks go to the handler callbacks supplied by the home screen, except sync,
 * which is started directly on the store. The search field is only borrowed, and setLayoutKind
 * reparents it into the slot for the layouts that want it there. The bar does not watch the store
 * itself, so refresh must be called whenever the offline or syncing flags change.
 */
#include "client/home/ui/top_bar.h"

#include "client/base/async.h"
#include "client/base/shown_text.h"
#include "client/home/ui/account_menu.h"
#include "client/home/ui/home_texts.h"
#include "client/home/ui/search_field.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/theme/ui/theme_style.h"
#include "client/widgets/avatar.h"
#include "client/widgets/busy_spinner.h"
#include "client/widgets/icons.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace tarnwick {
namespace {

constexpr Argb white = 0xFFFFFFFF;
// searchMaxWidth caps the field's width, and searchGap is the margin on each side of it inside the
// slot.
constexpr int searchMaxWidth = 560;
constexpr int searchGap = 24;

// The account button: a translucent white circle with the signed-in user's initials.
class AccountButton : public QToolButton {
public:
    // Keeps a reference to the store, so the store must outlive the button.
    AccountButton(const MailStore& store, QWidget* parent) : QToolButton(parent), m_store(store) {
        setFixedSize(34, 34);
        setToolTip(QCoreApplication::translate("TopBar", "Account"));
        setAccessibleName(QCoreApplication::translate("TopBar", "Account"));
        setPopupMode(QToolButton::InstantPopup);
        // Hides the arrow that InstantPopup would draw, so the button stays a plain circle.
        setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // paintEvent draws the whole button, so the bar's stylesheet hover and focus rules do not
        // show here; focus appears as this ring and hover as a brighter fill.
        painter.setPen(hasFocus() ? QPen(withAlpha(white, 0.8), 1.5) : Qt::NoPen);
        painter.setBrush(withAlpha(white, underMouse() ? 0.26 : 0.18));
        QPointF centre = QRectF(rect()).center();
        // A radius of 15 in the 34-pixel button leaves 2 pixels on each side.
        painter.drawEllipse(centre, 15, 15);
        painter.setPen(themeColor(white));
        painter.setFont(uiFont(12.5, Weight::SemiBold));
        // The initials come from an empty name and the store's email; a changed email shows only
        // after refresh() calls update().
        painter.drawText(rect(), Qt::AlignCenter, initials(QString(), m_store.email));
    }

private:
    const MailStore& m_store;
};

} // namespace

TopBar::TopBar(MailStore& store, SearchField* search, TopBarHandlers handlers, QWidget* parent)
    : QWidget(parent), m_store(store), m_handlers(std::move(handlers)), m_search(search) {
    setObjectName(QStringLiteral("topBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(topBarHeight);
    setStyleSheet(QStringLiteral("#topBar { background: %1; }"
                                 "#topBar QToolButton:hover { background: %2; }"
                                 "#topBar QToolButton:focus { border: 2px solid white; }"
                                 "#topBar QLabel { color: white; }")
                      .arg(cssColor(brandDark()), cssColor(white, 0.12)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(6);

    m_menu = iconButton(shownText(texts::folders));
    m_menu->setIcon(makeIcon(Icon::Menu, themeColor(white), 22));
    // The handler is read from m_handlers at click time, not copied into the lambda.
    connect(m_menu, &QToolButton::clicked, this, [this] { m_handlers.openSidebar(); });
    row->addWidget(m_menu);

    auto* mark = new QLabel(this);
    mark->setPixmap(iconPixmap(Icon::Mail, themeColor(white), 22, devicePixelRatioF()));
    auto* name = new QLabel(QStringLiteral("Tarnwick"), this);
    name->setFont(uiFont(16, Weight::Bold));
    row->addSpacing(4);
    row->addWidget(mark);
    row->addWidget(name);

    // The search field sits centred in the space between the mark and the buttons.
    m_searchSlot = new QWidget(this);
    // The layout gets the search field only in setLayoutKind; until then the slot is empty
    // stretching space.
    auto* slotRow = new QHBoxLayout(m_searchSlot);
    slotRow->setContentsMargins(searchGap, 0, searchGap, 0);
    m_search->setMaximumWidth(searchMaxWidth);
    row->addWidget(m_searchSlot, 1);

    m_offline = new QLabel(this);
    m_offline->setPixmap(iconPixmap(Icon::CloudOff, themeColor(tarnwick::palette().noticeIcon), 20,
                                    devicePixelRatioF()));
    m_offline->setToolTip(tr("Offline · showing mail saved on this device"));
    m_offline->setAccessibleName(m_offline->toolTip());
    row->addWidget(m_offline);

    m_sync = iconButton(tr("Sync now"));
    m_sync->setIcon(makeIcon(Icon::Sync, themeColor(white), 22));
    // The sync task is detached; the button and spinner change only when refresh() is called.
    connect(m_sync, &QToolButton::clicked, this, [this] { detach(m_store.sync()); });
    row->addWidget(m_sync);
    m_spinner = new BusySpinner(this);
    m_spinner->setColour(themeColor(white));
    row->addWidget(m_spinner);

    m_account = new AccountButton(store, this);
    m_account->setMenu(
        accountMenu(store, {m_handlers.openAccounts, [this] { m_handlers.signOut(); }}, m_account));
    row->addWidget(m_account);
    // An initial refresh makes the offline and sync visibility match the store from the start.
    refresh();
}

QToolButton* TopBar::iconButton(const QString& tip) {
    auto* button = new QToolButton(this);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFixedSize(36, 36);
    button->setIconSize(QSize(22, 22));
    return button;
}

void TopBar::setLayoutKind(HomeLayout layout) {
    m_menu->setVisible(layout != HomeLayout::Wide);
    // Returns early in the narrow layout, where the home screen places the field, or when the
    // field is already in the slot, so repeated calls do not add it again.
    if (layout == HomeLayout::Narrow || m_search->parentWidget() == m_searchSlot)
        return;
    m_search->setParent(m_searchSlot);
    // The dark form suits the brand-dark background.
    m_search->setForm(SearchFieldForm::Dark);
    m_searchSlot->layout()->addWidget(m_search);
    // The field has to be shown again because setParent hides a widget.
    m_search->show();
}

void TopBar::refresh() {
    m_offline->setVisible(m_store.offline);
    // While a sync runs a spinner stands in for the (disabled) sync button.
    m_sync->setEnabled(!m_store.syncing);
    m_sync->setVisible(!m_store.syncing);
    m_spinner->setVisible(m_store.syncing);
    m_account->update();
}

} // namespace tarnwick
