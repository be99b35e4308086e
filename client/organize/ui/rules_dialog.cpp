/*
 * Shows the user's mail rules in a dialog whose page stack holds a spinner until the first load
 * ends, then the list. Each row action (switch, apply now, delete) runs through guarded, which
 * clears the messages, awaits the service call, keeps any error text and then reloads, while edit
 * reloads only when the editor returns a saved rule. reload replaces m_rules, calls showRules to
 * rebuild every row from scratch and emits reloaded. Row controls refer to their rule by index
 * into m_rules, which holds because the rows are rebuilt whenever m_rules changes. Every coroutine
 * checks a QPointer after each await, because the dialog may be gone by then.
 */
#include "client/organize/ui/rules_dialog.h"

#include "client/base/async.h"
#include "client/organize/rules.h"
#include "client/organize/ui/dialog_parts.h"
#include "client/organize/ui/rule_editor.h"
#include "client/service/errors.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/busy_spinner.h"
#include "client/widgets/icons.h"
#include "client/widgets/text_style.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

// One fixed size for both pages, so the dialog keeps its size when the spinner gives way to the
// list.
constexpr QSize contentSize(560, 380);

// A row that opens its rule when clicked anywhere but on its own controls.
class RuleRow : public QFrame {
public:
    // `open` runs when a left button is released inside the row; the pointing cursor marks the
    // whole row as clickable.
    RuleRow(std::function<void()> open, QWidget* parent) : QFrame(parent), m_open(std::move(open)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Child buttons and the checkbox accept their own mouse events, so clicks on them never reach
    // the row. The rect check lets a press that is dragged off the row and released outside cancel
    // the open.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
            m_open();
    }

private:
    std::function<void()> m_open;
};

// A record with no "hits" counts as 0, so the line reads "Used 0 times".
QString usedText(const Record& rule) {
    return QCoreApplication::translate("RulesDialog", "Used %1 times")
        .arg(rule.integer("hits").value_or(0));
}

// The second argument adds the plural ending for every count but 1: 1 gives "Applied to 1
// message.", 4 gives "Applied to 4 messages.".
QString appliedText(int count) {
    return QCoreApplication::translate("RulesDialog", "Applied to %1 message%2.")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// Page 0 is the spinner and page 1 the list; showRules picks one by whether m_rules is set.
RulesDialog::RulesDialog(MailStore& store, QWidget* parent) : QDialog(parent), m_store(store) {
    setWindowTitle(QCoreApplication::translate("RulesDialog", "Rules"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(dialogTitle(QCoreApplication::translate("RulesDialog", "Rules"), this));

    m_pages = new QStackedWidget(this);
    m_pages->setFixedSize(contentSize);
    auto* waiting = new QWidget(m_pages);
    auto* centre = new QVBoxLayout(waiting);
    centre->addWidget(new BusySpinner(waiting), 0, Qt::AlignCenter);
    m_pages->addWidget(waiting);

    auto* content = new QWidget(m_pages);
    auto* lines = new QVBoxLayout(content);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->addWidget(
        textLine(QCoreApplication::translate("RulesDialog",
                                             "Rules act on new mail as it arrives, even when the "
                                             "app is closed. Apply now runs a rule on what is "
                                             "already in your inbox."),
                 sub(), 12.5, content));
    // Both labels start empty, and showRules hides each one while its text is empty.
    m_error = textLine({}, flagRed(), 12.5, content);
    m_notice = textLine({}, brand(), 12.5, content);
    lines->addWidget(m_error);
    lines->addWidget(m_notice);
    auto* scroller = new QScrollArea(content);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    // The rules' own controls take the keyboard (and scroll into view); the area is no stop.
    scroller->setFocusPolicy(Qt::NoFocus);
    // The holder is m_list's parent widget, which showRules uses as the parent of every new row.
    auto* listHolder = new QWidget(scroller);
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    scroller->setWidget(listHolder);
    lines->addWidget(scroller, 1);
    m_pages->addWidget(content);
    column->addWidget(m_pages);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* close = new QPushButton(QCoreApplication::translate("RulesDialog", "Close"), this);
    setButtonKind(close, ButtonKind::Text);
    auto* add = new QPushButton(makeIcon(Icon::Add, Qt::white),
                                QCoreApplication::translate("RulesDialog", "New rule"), this);
    setButtonKind(add, ButtonKind::Filled);
    actions->addWidget(close);
    actions->addWidget(add);
    column->addLayout(actions);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Detached so the click handler returns while the editor is open; a blank editor starts from
    // no rule.
    connect(add, &QPushButton::clicked, this, [this] { detach(edit(std::nullopt)); });

    // m_rules is still unset here, so this shows the spinner page until reload finishes.
    showRules();
    detach(reload());
}

// On failure the previous list is kept and only the error text changes. Success does not clear an
// earlier error; guarded clears it before each action. The self checks return without touching
// members if the dialog was destroyed during the load.
QCoro::Task<> RulesDialog::reload() {
    QPointer<RulesDialog> self(this);
    try {
        RecordList loaded = co_await Rules::loadRules(m_store);
        if (!self)
            co_return;
        m_rules = std::move(loaded);
    } catch (const AccountError& error) {
        if (!self)
            co_return;
        m_errorText = error.message();
    } catch (...) {
        if (!self)
            co_return;
        m_errorText = QCoreApplication::translate("RulesDialog", "Could not load your rules.");
    }
    // When the first load fails there is still no list; an empty one moves the dialog off the
    // spinner to the error and "No rules yet.".
    if (!m_rules)
        m_rules = RecordList();
    showRules();
    emit reloaded();
}

// Messages are cleared and redrawn before the action, so no stale notice or error stays up while
// it runs. An AccountError shows its own message and anything else shows "Try again.". The reload
// runs after success and failure alike, so the list always matches the service afterwards.
QCoro::Task<> RulesDialog::guarded(std::function<QCoro::Task<>()> action) {
    QPointer<RulesDialog> self(this);
    m_noticeText.clear();
    m_errorText.clear();
    showRules();
    try {
        co_await action();
    } catch (const AccountError& error) {
        if (self)
            m_errorText = error.message();
    } catch (...) {
        if (self)
            m_errorText = QCoreApplication::translate("RulesDialog", "Try again.");
    }
    if (self)
        co_await reload();
}

void RulesDialog::switchRule(size_t index, bool enabled) {
    // The id is read now, because a reload during the call can replace m_rules; a rule without an
    // id gives 0. Only "enabled" is sent, as a partial change.
    const qint64 id = m_rules->at(index).integer("id").value_or(0);
    detach(guarded([this, id, enabled]() -> QCoro::Task<> {
        QJsonObject change;
        change.insert(QStringLiteral("enabled"), enabled);
        co_await Rules::saveRule(m_store, change, id);
    }));
}

void RulesDialog::applyNow(size_t index) {
    const qint64 id = m_rules->at(index).integer("id").value_or(0);
    QPointer<RulesDialog> self(this);
    // The lambda captures its own QPointer because it writes the notice after its await; guarded's
    // reload then shows it.
    detach(guarded([this, self, id]() -> QCoro::Task<> {
        const int count = co_await Rules::runRule(m_store, id);
        if (self)
            m_noticeText = appliedText(count);
    }));
}

void RulesDialog::deleteRule(size_t index) {
    const qint64 id = m_rules->at(index).integer("id").value_or(0);
    detach(guarded([this, id]() -> QCoro::Task<> { co_await Rules::deleteRule(m_store, id); }));
}

QCoro::Task<> RulesDialog::edit(std::optional<Record> rule) {
    QPointer<RulesDialog> self(this);
    // Cancelling yields nothing and the list stays as it was.
    std::optional<Record> saved = co_await editRule(this, m_store, std::move(rule));
    if (saved && self)
        co_await reload();
}

QWidget* RulesDialog::ruleRow(const Record& rule, size_t index, QWidget* parent) {
    // The row keeps a copy of the record for the editor, while the controls keep only the index.
    auto* row = new RuleRow([this, rule] { detach(edit(rule)); }, parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 6, 4, 6);
    auto* enabled = new QCheckBox(row);
    // The state is set before toggled is connected, so filling the row does not call switchRule.
    enabled->setChecked(rule.isTrue("enabled"));
    enabled->setAccessibleName(QCoreApplication::translate("RulesDialog", "Enabled"));
    connect(enabled, &QCheckBox::toggled, this, [this, index](bool on) { switchRule(index, on); });
    line->addWidget(enabled);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(textLine(describeRule(m_store, rule), ink(), 13, row));
    texts->addWidget(textLine(usedText(rule), faint(), 11.5, row));
    line->addLayout(texts, 1);
    auto* apply = new QPushButton(QCoreApplication::translate("RulesDialog", "Apply now"), row);
    setButtonKind(apply, ButtonKind::Text);
    connect(apply, &QPushButton::clicked, this, [this, index] { applyNow(index); });
    line->addWidget(apply);
    auto* bin = new QToolButton(row);
    bin->setIcon(makeIcon(Icon::DeleteOutline, themeColor(sub())));
    bin->setToolTip(QCoreApplication::translate("RulesDialog", "Delete rule"));
    bin->setAccessibleName(QCoreApplication::translate("RulesDialog", "Delete rule"));
    bin->setAutoRaise(true);
    connect(bin, &QToolButton::clicked, this, [this, index] { deleteRule(index); });
    line->addWidget(bin);
    return row;
}

void RulesDialog::showRules() {
    m_error->setText(m_errorText);
    m_error->setVisible(!m_errorText.isEmpty());
    m_notice->setText(m_noticeText);
    m_notice->setVisible(!m_noticeText.isEmpty());
    if (!m_rules) {
        m_pages->setCurrentIndex(0);
        return;
    }
    m_pages->setCurrentIndex(1);
    // Every row is removed and rebuilt, since the row controls' indexes must match the new
    // m_rules.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater(); // a row's own button may be running this
        delete item;
    }
    QWidget* holder = m_list->parentWidget();
    // An empty list gets one centred label with stretch 1, so it fills the area instead of sitting
    // at the top.
    if (m_rules->empty()) {
        auto* empty = textLine(QCoreApplication::translate("RulesDialog", "No rules yet."), faint(),
                               13, holder);
        empty->setAlignment(Qt::AlignCenter);
        m_list->addWidget(empty, 1);
        return;
    }
    for (size_t index = 0; index < m_rules->size(); ++index) {
        m_list->addWidget(ruleRow(m_rules->at(index), index, holder));
        // A divider follows every row, including the last; the stretch added after the loop keeps
        // the rows at the top.
        m_list->addWidget(makeDivider(Qt::Horizontal, holder));
    }
    m_list->addStretch(1);
}

} // namespace tarnwick
