/*
 * Lists each mailbox in the store as a row with its colour, address and a button naming its group,
 * and lets the user move it to an existing group, a new one or none. The rows are rebuilt on every
 * storeChanged, so setAccountGroup's early change and any rollback appear at once. A row's button
 * runs choose. That asks pickGroup for a choice, and askNewGroup for a name when "New group…" was
 * picked. It then sets the group at the service and switches the sidebar to custom grouping when
 * needed. Failures become a notice through the notify callback.
 */
#include "client/accounts/ui/account_groups_dialog.h"

#include "client/accounts/account_groups.h"
#include "client/accounts/ui/account_actions.h"
#include "client/base/async.h"
#include "client/base/json_keys.h"
#include "client/organize/preferences.h"
#include "client/organize/ui/dialog_parts.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/avatar.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// The scroll area has a fixed size in pixels, so the dialog does not grow with the number of
// mailboxes.
constexpr int contentWidth = 460;
constexpr int contentHeight = 480;
// The longest name the new-group field accepts; names picked from existing groups are not limited
// here.
constexpr int groupNameAtMost = 60;

// The mailbox's colour as a 9-wide dot.
class ColourDot : public QWidget {
public:
    ColourDot(QColor colour, QWidget* parent) : QWidget(parent), m_colour(colour) {
        // A fixed 9×9 size gives the layout nothing to stretch, and the ellipse fills the whole
        // rect.
        setFixedSize(9, 9);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(rect());
    }

private:
    QColor m_colour;
};

// (Built outside the coroutine: a braced JSON object inside one trips g++ 12.)
QJsonObject customGrouping() {
    // A preferences patch that sets the grouping preference to custom.
    return {{groupingPreference, groupingMode::custom}};
}

// Builds a modal dialog headed by its title and hands its column layout back through `column` for
// the caller's widgets. The dialog is not deleted on close; each caller deletes it after it
// closes.
QDialog* smallDialog(QWidget* parent, const QString& title, qreal titleSize, QVBoxLayout** column) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    *column = new QVBoxLayout(dialog);
    (*column)->setContentsMargins(20, 18, 20, 14);
    (*column)->setSpacing(4);
    auto* heading = new QLabel(title, dialog);
    // Plain text, so an address used as the heading is never read as markup.
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(uiFont(titleSize, Weight::Bold));
    (*column)->addWidget(heading);
    (*column)->addSpacing(8);
    return dialog;
}

QPushButton* option(const QString& text, Argb colour, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    // Not auto-default, so Enter does not press whichever option has focus first.
    button->setAutoDefault(false);
    button->setObjectName(QStringLiteral("groupOption"));
    button->setStyleSheet(QStringLiteral("#groupOption { text-align: left; padding: 8px 6px; "
                                         "border: none; color: %1; }"
                                         "#groupOption:hover { background: %2; }")
                              .arg(themeColor(colour).name(), themeColor(hoverTint()).name()));
    return button;
}

} // namespace

AccountGroupsDialog::AccountGroupsDialog(MailStore& store, std::function<void(Notice)> notify,
                                         QWidget* parent)
    : QDialog(parent), m_store(store), m_notify(std::move(notify)) {
    setObjectName(QStringLiteral("accountGroupsDialog"));
    setWindowTitle(tr("Account groups"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 14);
    column->setSpacing(10);
    auto* title = new QLabel(tr("Account groups"), this);
    title->setFont(uiFont(18, Weight::Bold));
    column->addWidget(title);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedSize(contentWidth, contentHeight);
    // The rows' buttons take the keyboard (and scroll into view); the area itself is no stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget(scroll);
    auto* outer = new QVBoxLayout(list);
    outer->setContentsMargins(0, 0, 0, 0);
    // Only the mailbox rows go in m_rows, so redraw can empty it alone. The stretch after it keeps
    // the rows packed at the top.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    outer->addLayout(m_rows);
    outer->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* done = new QPushButton(tr("Done"), this);
    setButtonKind(done, ButtonKind::Text);
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(done);
    column->addLayout(buttons);
    // Fires for changes made by this dialog's own choices as well as any other store change.
    connect(&m_store, &MailStore::storeChanged, this, &AccountGroupsDialog::redraw);
    redraw();
}

void AccountGroupsDialog::redraw() {
    // Deleting the widget also deletes the row's children. Each button's lambda holds its own copy
    // of the mailbox, so a choose() still running is unaffected.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Record& mailbox : m_store.boxes)
        m_rows->addWidget(mailboxRow(mailbox));
}

QWidget* AccountGroupsDialog::mailboxRow(const Record& mailbox) {
    const QString address = mailbox.text(jsonKeys::address);
    const QString group = mailbox.text("group");
    auto* row = new QWidget(this);
    row->setAccessibleName(address);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 4, 4, 4);
    line->setSpacing(10);
    line->addWidget(new ColourDot(accountColor(address), row));
    auto* name = new QLabel(address, row);
    name->setTextFormat(Qt::PlainText);
    name->setFont(uiFont(13.5));
    line->addWidget(name, 1);
    // The button names the current group, or offers "Add to group" when the mailbox has none.
    auto* button = new QPushButton(group.isEmpty() ? tr("Add to group") : group, row);
    setButtonKind(button, ButtonKind::Text);
    button->setAutoDefault(false);
    button->setAccessibleDescription(address);
    // The coroutine receives the mailbox as it was when this row was built.
    connect(button, &QPushButton::clicked, this, [this, mailbox] { detach(choose(mailbox)); });
    line->addWidget(button);
    return row;
}

QCoro::Task<std::optional<QString>> AccountGroupsDialog::pickGroup(Record mailbox) {
    QVBoxLayout* column = nullptr;
    QPointer<QDialog> dialog = smallDialog(this, mailbox.text(jsonKeys::address), 15, &column);
    dialog->setObjectName(QString::fromLatin1("groupChoice"));
    // Shared with every option's lambda, so the picked value survives whichever is destroyed
    // first. It stays empty when the dialog closes without a pick, for example on Escape.
    auto chosen = std::make_shared<std::optional<QString>>();
    QDialog* shown = dialog;
    // Captures by reference, which is only safe because offer is called synchronously below,
    // before any await.
    auto offer = [&](const QString& text, const QString& value, Argb colour) {
        QPushButton* button = option(text, colour, shown);
        connect(button, &QPushButton::clicked, shown, [shown, chosen, value] {
            *chosen = value;
            shown->accept();
        });
        column->addWidget(button);
    };
    // The options come in this order: existing groups, sorted without regard to case, then New
    // group…, then No group, which is offered only when the mailbox has a group.
    for (const QString& group : Organizing::accountGroups(m_store))
        offer(group, group, ink());
    offer(tr("New group…"), groupChoice::newGroup, brand());
    if (!mailbox.text("group").isEmpty())
        offer(tr("No group"), groupChoice::noGroup, ink());
    dialog->open();
    co_await untilClosed(dialog);
    // The dialog may already be gone. Otherwise it is freed later, after the events of its closing
    // are handled.
    if (dialog)
        dialog->deleteLater();
    co_return *chosen;
}

QCoro::Task<std::optional<QString>> AccountGroupsDialog::askNewGroup() {
    QVBoxLayout* column = nullptr;
    QPointer<QDialog> dialog = smallDialog(this, tr("New group"), 17, &column);
    dialog->setObjectName(QString::fromLatin1("newGroup"));
    auto* field = new QLineEdit(dialog);
    field->setPlaceholderText(tr("e.g. Work, Family"));
    field->setAccessibleName(tr("New group"));
    field->setMaxLength(groupNameAtMost);
    field->setMinimumWidth(280);
    column->addWidget(field);
    column->addSpacing(10);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), dialog);
    setButtonKind(cancel, ButtonKind::Text);
    cancel->setAutoDefault(false);
    auto* create = new QPushButton(tr("Create"), dialog);
    setButtonKind(create, ButtonKind::Filled);
    // With this the default, pressing Enter in the field accepts the dialog.
    create->setDefault(true); // Enter in the field creates
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(create, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    column->addLayout(buttons);
    field->setFocus();
    dialog->open();
    co_await untilClosed(dialog);
    // If the dialog was destroyed while open, the field went with it, so the function returns
    // before reading the field.
    if (!dialog)
        co_return std::nullopt;
    // deleteLater rather than delete, so the field can still be read below.
    dialog->deleteLater();
    const QString name = field->text().trimmed();
    // Cancel, Escape or a blank name give no result; "  Work " gives "Work".
    if (dialog->result() != QDialog::Accepted || name.isEmpty())
        co_return std::nullopt;
    co_return name;
}

QCoro::Task<> AccountGroupsDialog::choose(Record mailbox) {
    QPointer<AccountGroupsDialog> self = this;
    std::optional<QString> name = co_await pickGroup(mailbox);
    // A dialog closed without a pick, or this dialog destroyed meanwhile, ends the step.
    if (!self || !name)
        co_return;
    if (*name == groupChoice::newGroup) {
        name = co_await askNewGroup();
        if (!self || !name)
            co_return;
    }
    // Copied to locals before the awaits, so the store and the callback are still reachable after
    // this dialog is deleted mid-request.
    MailStore& store = m_store;
    std::function<void(Notice)> notify = m_notify;
    std::exception_ptr failure;
    try {
        // The preference is saved only after the group change succeeds, and only when another mode
        // is set.
        co_await Organizing::setAccountGroup(store, mailbox, *name);
        // A change made here is meant to be seen: the sidebar shows the user's groups.
        if (Organizing::accountGrouping(store) != groupingMode::custom)
            co_await Organizing::savePreferences(store, customGrouping());
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure is reported only while this dialog still exists and a callback was given.
    if (failure && self && notify) {
        Notice notice;
        notice.text = failureSentence(failure);
        notice.length = NoticeLength::Failure;
        notify(std::move(notice));
    }
}

} // namespace tarnwick
