/*
 * Builds a modal list of the store's mailboxes, followed by a divider, an "Add an email account"
 * row and three link tiles, with a Close button underneath. Local helpers make the labels, icon
 * buttons and flat whole-row buttons that the rows are built from. The constructor builds the list
 * once from store.boxes. The buttons do no work themselves: each one emits a signal carrying the
 * mailbox record or the page URL. "Allow changes" and the add row accept the dialog before
 * emitting, while the other buttons leave it open.
 */
#include "client/accounts/ui/accounts_dialog.h"

#include "client/accounts/ui/account_icons.h"
#include "client/base/json_keys.h"
#include "client/base/vault_keys.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/avatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// The scroll area keeps this fixed width. Its minimum height stops at listHeightAtMost, so a long
// list scrolls instead of making the dialog taller.
constexpr int listWidth = 460;
constexpr int listHeightAtMost = 360;

// The label is plain text, so an address or a server error that contains markup is shown
// literally. Its colour comes from the theme through a stylesheet.
QLabel* label(const QString& text, qreal size, Argb colour, QWidget* parent) {
    auto* made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    made->setFont(uiFont(size));
    made->setStyleSheet(QStringLiteral("color: %1").arg(themeColor(colour).name()));
    return made;
}

// Any provider string not matched here, including an empty one, is shown as an IMAP mailbox.
QString kindOf(const QString& provider) {
    if (provider == u"microsoft")
        return AccountsDialog::tr("Outlook · Microsoft account");
    if (provider == u"google")
        return AccountsDialog::tr("Gmail");
    if (provider == u"tarnwick")
        return AccountsDialog::tr("Tarnwick mailbox");
    return AccountsDialog::tr("IMAP mailbox");
}

// The tooltip also serves as the accessible name, because the button shows only an icon.
QToolButton* iconButton(Icon icon, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(makeIcon(icon, themeColor(sub()), 18));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFixedSize(30, 30);
    button->setAutoRaise(true);
    return button;
}

// A whole-row button holding its own layout of icons and text.
QPushButton* rowButton(const QString& name, QWidget* parent) {
    // Setting autoDefault to false keeps Enter from pressing the row. The stylesheet selects by
    // object name, so the hover tint applies to the button and not to the labels laid out inside
    // it.
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("accountsRow"));
    button->setAccessibleName(name);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    button->setStyleSheet(QStringLiteral("#accountsRow { border: none; text-align: left; }"
                                         "#accountsRow:hover { background: %1; }")
                              .arg(themeColor(hoverTint()).name()));
    return button;
}

// The pixmap is drawn at the parent's device pixel ratio so it stays sharp on high-density
// screens. This means parent must not be null.
QLabel* iconLabel(Icon icon, Argb colour, int size, QWidget* parent) {
    auto* made = new QLabel(parent);
    made->setPixmap(iconPixmap(icon, themeColor(colour), size, parent->devicePixelRatioF()));
    return made;
}

} // namespace

AccountsDialog::AccountsDialog(const MailStore& store, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("accountsDialog"));
    setWindowTitle(tr("Accounts"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 14);
    column->setSpacing(10);
    auto* title = new QLabel(tr("Accounts"), this);
    title->setFont(uiFont(18, Weight::Bold));
    column->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows' buttons take the keyboard (and scroll into view); the area itself is no stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // One row is added per record, in the order of store.boxes.
    for (const Record& mailbox : store.boxes)
        rows->addWidget(mailboxRow(mailbox));
    rows->addWidget(makeDivider(Qt::Horizontal, list));
    rows->addWidget(addRow());
    // The icon is chosen by how the link's path ends. "/account/delete/" gets the account icon and
    // "/privacy/" gets the privacy icon. "/account/deletion-info/" ends with neither, so it falls
    // through to Info.
    for (const auto& [text, url] : links(store)) {
        const Icon icon = url.path().endsWith(u"/account/delete/") ? account_icons::manageAccount
                          : url.path().endsWith(u"/privacy/")      ? account_icons::privacy
                                                                   : Icon::Info;
        rows->addWidget(linkTile(icon, text, url));
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    scroll->setFixedWidth(listWidth);
    // For example, a list wanting 250 px gets a 250 px minimum, while one wanting 600 px gets 360
    // and scrolls.
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), listHeightAtMost));
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(tr("Close"), this);
    setButtonKind(close, ButtonKind::Text);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    column->addLayout(buttons);
}

// The account link is built from store.server, so it follows whichever server the store points at.
// The two policy links are always built from origins::production().
std::vector<std::pair<QString, QUrl>> AccountsDialog::links(const MailStore& store) {
    // The policy pages are the production service's whichever profile is active; the
    // account's own page is where the account lives.
    return {
        {tr("Manage or delete your Tarnwick account"),
         QUrl(store.server + QStringLiteral("/account/delete/"))},
        {tr("Privacy policy"), QUrl(origins::production() + QStringLiteral("/privacy/"))},
        {tr("Account deletion information"),
         QUrl(origins::production() + QStringLiteral("/account/deletion-info/"))},
    };
}

QWidget* AccountsDialog::mailboxRow(const Record& mailbox) {
    const QString address = mailbox.text(jsonKeys::address);
    const QString provider = mailbox.text("provider");
    const QString problem = mailbox.text("last_error");
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("mailboxRow"));
    row->setAccessibleName(address);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 6, 4, 6);
    line->setSpacing(12);
    line->addWidget(new Avatar(QString(), address, 30, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(label(address, 13.5, ink(), row));
    // When last_error is not empty it replaces the kind line and is shown in red. Word wrap lets a
    // long error take several lines.
    QLabel* kind = problem.isEmpty() ? label(kindOf(provider), 12, sub(), row)
                                     : label(problem, 12, flagRed(), row);
    kind->setObjectName(QStringLiteral("mailboxKind"));
    kind->setWordWrap(true);
    texts->addWidget(kind);
    line->addLayout(texts, 1);

    // Every row has the same buttons: the address tells a screen reader's user whose they are.
    QToolButton* signature = iconButton(Icon::Edit, tr("Signature"), row);
    signature->setAccessibleDescription(address);
    // Each lambda captures the record by value, so the signal carries this row's mailbox whenever
    // the button is clicked.
    connect(signature, &QToolButton::clicked, this,
            [this, mailbox] { emit signatureRequested(mailbox); });
    line->addWidget(signature);
    // The service's own mailbox is part of the account: it cannot be renewed or removed.
    if (provider == u"tarnwick")
        return row;
    // The button appears only when can_modify reads as false.
    if (mailbox.isFalse("can_modify")) {
        auto* allow = new QPushButton(tr("Allow changes"), row);
        setButtonKind(allow, ButtonKind::Text);
        allow->setAutoDefault(false);
        allow->setAccessibleDescription(address);
        // The dialog is accepted (closed) before the signal is emitted, so whoever handles the
        // request acts with the list already gone.
        connect(allow, &QPushButton::clicked, this, [this, mailbox] {
            accept();
            emit allowChangesRequested(mailbox);
        });
        line->addWidget(allow);
    }
    QToolButton* remove = iconButton(Icon::DeleteOutline, tr("Remove from Tarnwick"), row);
    remove->setAccessibleDescription(address);
    // Removal only emits a signal; the dialog stays open and takes no action of its own.
    connect(remove, &QToolButton::clicked, this,
            [this, mailbox] { emit removeRequested(mailbox); });
    line->addWidget(remove);
    return row;
}

QWidget* AccountsDialog::addRow() {
    const QString text = tr("Add an email account");
    QPushButton* button = rowButton(text, this);
    auto* line = new QHBoxLayout(button);
    line->setContentsMargins(6, 0, 6, 0);
    line->setSpacing(12);
    line->addWidget(iconLabel(account_icons::addCircle, brand(), 22, button));
    line->addWidget(label(text, 13.5, brand(), button), 1);
    // This accepts first, like "Allow changes", so the add flow starts after this dialog has
    // closed.
    connect(button, &QPushButton::clicked, this, [this] {
        accept();
        emit addAccountRequested();
    });
    return button;
}

QWidget* AccountsDialog::linkTile(Icon icon, const QString& text, const QUrl& url) {
    QPushButton* button = rowButton(text, this);
    auto* line = new QHBoxLayout(button);
    line->setContentsMargins(6, 0, 6, 0);
    line->setSpacing(12);
    line->addWidget(iconLabel(icon, sub(), 20, button));
    line->addWidget(label(text, 13.5, ink(), button), 1);
    line->addWidget(iconLabel(Icon::OpenInNew, faint(), 14, button));
    // The URL is captured by value. The dialog stays open while the receiver opens the page.
    connect(button, &QPushButton::clicked, this, [this, url] { emit pageRequested(url); });
    return button;
}

} // namespace tarnwick
