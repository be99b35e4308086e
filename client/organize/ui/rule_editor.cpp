/*
 * Dialog that creates or edits one mail rule: an account, a field, the text it contains, an action
 * and, for a move, a folder loaded from the chosen account. The constructor fills the controls
 * from the given rule record. loadFolders fetches folders only when the action is move and one
 * account is chosen, and showState redraws the folder line, delete note, error and buttons from
 * the member state after each change. save sends requestBody through Rules::saveRule and accepts
 * with the saved record, and editRule opens the editor and yields that record, or nothing when the
 * editor closes without one.
 */
#include "client/organize/ui/rule_editor.h"

#include "client/actions/mailbox_api.h"
#include "client/base/async.h"
#include "client/organize/rules.h"
#include "client/organize/ui/dialog_parts.h"
#include "client/service/errors.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/text_style.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

// Width of the form content; the dialog adds its layout margins to it.
constexpr int contentWidth = 440;
constexpr int labelWidth = 92;

// Long addresses and folder names end in an ellipsis instead of widening the form.
QComboBox* choiceBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    // The box sizes to at least 12 characters rather than its longest item, and its dropdown list
    // elides on the right.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(12);
    box->view()->setTextElideMode(Qt::ElideRight);
    return box;
}

void selectData(QComboBox* box, const QVariant& value) {
    // findData gives -1 for an unknown value, which max turns into the first item, for example
    // "All accounts" for an unlisted mailbox id.
    box->setCurrentIndex(std::max(0, box->findData(value)));
}

// Folder ids travel as text, whatever JSON type the service used.
QString idText(const Record& record) {
    // An integer id becomes its decimal text, for example 42 becomes "42", so it compares equal to
    // an id the service sent as text.
    if (std::optional<qint64> number = record.integer("id"))
        return QString::number(*number);
    return record.text("id");
}

} // namespace

RuleEditor::RuleEditor(MailStore& store, std::optional<Record> rule, QWidget* parent)
    : QDialog(parent), m_store(store), m_rule(std::move(rule)) {
    // A record without an id counts as new, so a prefilled record can start a new rule.
    const bool isNew = !m_rule || !m_rule->contains("id");
    setWindowTitle(isNew ? QCoreApplication::translate("RuleEditor", "New rule")
                         : QCoreApplication::translate("RuleEditor", "Edit rule"));
    if (m_rule) {
        // No mailbox_id means all accounts.
        m_mailboxId = m_rule->integer("mailbox_id");
        // A saved folder becomes a record with only its id and name, so it can be preselected
        // before the folder list loads.
        if (m_rule->contains("folder") && !m_rule->text("folder").isEmpty()) {
            Record folder;
            folder.setText("id", m_rule->text("folder"));
            folder.setText("name", m_rule->text("folder_name"));
            m_folder = folder;
        }
    }
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addWidget(dialogTitle(windowTitle(), this));

    m_account = choiceBox(this);
    m_field = choiceBox(this);
    m_contains = new QLineEdit(this);
    m_contains->setPlaceholderText(
        QCoreApplication::translate("RuleEditor", "news@shop.example, invoice, …"));
    m_action = choiceBox(this);
    // Runs after m_mailboxId is read from the rule, which selects the account.
    fillChoices();
    m_contains->setText(m_rule ? m_rule->text("contains") : QString());

    column->addWidget(labelledRow(QCoreApplication::translate("RuleEditor", "Account"), m_account));
    column->addWidget(labelledRow(QCoreApplication::translate("RuleEditor", "When"), m_field));
    column->addWidget(
        labelledRow(QCoreApplication::translate("RuleEditor", "contains"), m_contains));
    column->addWidget(labelledRow(QCoreApplication::translate("RuleEditor", "Then"), m_action));
    auto* folderHolder = new QWidget(this);
    m_folderLine = new QVBoxLayout(folderHolder);
    m_folderLine->setContentsMargins(0, 0, 0, 0);
    m_folderRow = labelledRow(QCoreApplication::translate("RuleEditor", "Folder"), folderHolder);
    column->addWidget(m_folderRow);
    m_deleteNote = textLine(
        QCoreApplication::translate(
            "RuleEditor", "Matching mail goes to the account’s Trash, never deleted for good."),
        sub(), 12, this);
    column->addWidget(m_deleteNote);
    // Empty and hidden until a save fails; showState shows it.
    m_error = textLine({}, flagRed(), 12.5, this);
    column->addWidget(m_error);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancelButton = new QPushButton(QCoreApplication::translate("RuleEditor", "Cancel"), this);
    setButtonKind(m_cancelButton, ButtonKind::Text);
    m_saveButton = new QPushButton(QCoreApplication::translate("RuleEditor", "Save"), this);
    setButtonKind(m_saveButton, ButtonKind::Filled);
    actions->addWidget(m_cancelButton);
    actions->addWidget(m_saveButton);
    column->addLayout(actions);
    // Only the width is fixed; the height follows adjustSize in showState.
    setFixedWidth(contentWidth + column->contentsMargins().left() +
                  column->contentsMargins().right());

    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // save is detached; its own m_saving check ignores clicks while a save runs.
    connect(m_saveButton, &QPushButton::clicked, this, [this] { detach(save()); });
    connect(m_account, &QComboBox::activated, this, [this] {
        QVariant data = m_account->currentData();
        // The "All accounts" item carries no data, so invalid data means no account; the chosen
        // folder is dropped because folders belong to one account.
        m_mailboxId = data.isValid() ? std::optional<qint64>(data.toLongLong()) : std::nullopt;
        m_folder.reset();
        detach(loadFolders());
    });
    connect(m_field, &QComboBox::activated, this, [this] { showState(); });
    // Switching to or from "move" reloads or hides the folder line, and the showState it runs also
    // updates the delete note.
    connect(m_action, &QComboBox::activated, this, [this] { detach(loadFolders()); });
    if (isNew)
        m_contains->setFocus();
    // Sets the first folder state and runs showState, which shows or hides the rows.
    detach(loadFolders());
}

void RuleEditor::fillChoices() {
    // Added without data, which stands for all accounts.
    m_account->addItem(QCoreApplication::translate("RuleEditor", "All accounts"));
    for (const Record& box : m_store.boxes)
        m_account->addItem(box.text("address"), QVariant(box.integer("id").value_or(0)));
    if (m_mailboxId)
        selectData(m_account, QVariant(*m_mailboxId));
    for (const auto& [value, label] : ruleFields())
        m_field->addItem(label, value);
    // A new rule starts with "from" as its field and "archive" as its action.
    selectData(m_field,
               m_rule && m_rule->isText("field") ? m_rule->text("field") : QStringLiteral("from"));
    for (const auto& [value, label] : ruleActions())
        m_action->addItem(label, value);
    selectData(m_action, m_rule && m_rule->isText("action") ? m_rule->text("action")
                                                            : QStringLiteral("archive"));
}

QWidget* RuleEditor::labelledRow(const QString& label, QWidget* control) {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* name = textLine(label, sub(), 13, row);
    name->setFixedWidth(labelWidth);
    // The label names the control for a screen reader too.
    name->setBuddy(control);
    control->setAccessibleName(label);
    line->addWidget(name);
    line->addWidget(control, 1);
    return row;
}

QCoro::Task<> RuleEditor::loadFolders() {
    // Each load takes a number, and only the latest may apply its result, so a slow reply for an
    // earlier account or action is dropped.
    const int load = ++m_folderLoads;
    // The old folders are dropped at once, so a stale list is never offered while loading.
    m_folders.clear();
    const bool moving = m_action->currentData().toString() == u"move";
    if (!moving || !m_mailboxId) {
        // Moving with no account asks for one; any other action hides the folder row.
        m_folderState = moving ? FolderState::ChooseAccount : FolderState::Hidden;
        showState();
        co_return;
    }
    m_folderState = FolderState::Loading;
    showState();
    // The dialog may be closed and deleted while the call is awaited; self is null then.
    QPointer<RuleEditor> self(this);
    RecordList folders;
    bool failed = false;
    try {
        folders = co_await MailboxApi::mailboxFolders(m_store, *m_mailboxId);
    } catch (...) {
        failed = true; // also when the mailbox must be reconnected first
    }
    if (!self || load != m_folderLoads)
        co_return;
    m_folders = std::move(folders);
    // A failure shows "Could not load folders."; the chosen folder is kept either way.
    m_folderState = failed ? FolderState::Failed : FolderState::Loaded;
    showState();
}

void RuleEditor::showFolderLine() {
    // The folder line is rebuilt from nothing on every showState, deleting its old widgets.
    while (QLayoutItem* item = m_folderLine->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Cleared first so that it is null in every state but Loaded.
    m_folderBox = nullptr;
    switch (m_folderState) {
    case FolderState::Hidden:
        return;
    case FolderState::ChooseAccount:
        m_folderLine->addWidget(
            textLine(QCoreApplication::translate(
                         "RuleEditor", "Choose one account first: folders belong to an account."),
                     flagRed(), 12.5, this));
        return;
    case FolderState::Loading:
        m_folderLine->addWidget(textLine(
            QCoreApplication::translate("RuleEditor", "Loading folders…"), faint(), 12.5, this));
        return;
    case FolderState::Failed:
        m_folderLine->addWidget(
            textLine(QCoreApplication::translate("RuleEditor", "Could not load folders."), faint(),
                     12.5, this));
        return;
    case FolderState::Loaded:
        break;
    }
    m_folderBox = choiceBox(this);
    m_folderBox->setPlaceholderText(QCoreApplication::translate("RuleEditor", "Choose a folder"));
    for (const Record& folder : m_folders)
        m_folderBox->addItem(folder.text("name"), idText(folder));
    // With no chosen folder, or one not in the list, index -1 leaves the placeholder showing.
    m_folderBox->setCurrentIndex(m_folder ? m_folderBox->findData(idText(*m_folder)) : -1);
    connect(m_folderBox, &QComboBox::activated, this, [this](int index) {
        // Indexes outside the list are ignored; m_folder takes the record from the loaded list.
        if (index >= 0 && size_t(index) < m_folders.size())
            m_folder = m_folders[size_t(index)];
    });
    m_folderLine->addWidget(m_folderBox);
}

void RuleEditor::showState() {
    showFolderLine();
    m_folderRow->setVisible(m_folderState != FolderState::Hidden);
    // The note about Trash shows only for the "delete" action.
    m_deleteNote->setVisible(m_action->currentData().toString() == u"delete");
    m_error->setText(m_errorText);
    m_error->setVisible(!m_errorText.isEmpty());
    m_saveButton->setText(m_saving ? QCoreApplication::translate("RuleEditor", "Saving…")
                                   : QCoreApplication::translate("RuleEditor", "Save"));
    m_saveButton->setEnabled(!m_saving);
    m_cancelButton->setEnabled(!m_saving);
    // Rows appear and vanish, so the dialog height is recomputed.
    adjustSize();
}

QJsonObject RuleEditor::requestBody() const {
    const QString action = m_action->currentData().toString();
    const bool moving = action == u"move";
    // mailbox_id is null for all accounts, "contains" is trimmed, and both folder fields are empty
    // unless the action is a move with a chosen folder.
    return QJsonObject{
        {"mailbox_id", m_mailboxId ? QJsonValue(*m_mailboxId) : QJsonValue()},
        {"field", m_field->currentData().toString()},
        {"contains", m_contains->text().trimmed()},
        {"action", action},
        {"folder", moving && m_folder ? idText(*m_folder) : QString()},
        {"folder_name", moving && m_folder ? m_folder->text("name") : QString()},
    };
}

QCoro::Task<> RuleEditor::save() {
    // A second click during a save is ignored.
    if (m_saving)
        co_return;
    m_saving = true;
    m_errorText.clear();
    showState();
    QPointer<RuleEditor> self(this);
    // With no rule, or a rule without an id, a new rule is created.
    std::optional<qint64> id = m_rule ? m_rule->integer("id") : std::nullopt;
    try {
        Record saved = co_await Rules::saveRule(m_store, requestBody(), id);
        // Once the dialog is gone, no member may be touched.
        if (!self)
            co_return;
        // Set before accept so that the accepted handler in editRule can read it.
        m_saved = saved;
        accept();
    } catch (const AccountError& error) {
        if (self)
            m_errorText = error.message();
    } catch (...) {
        if (self)
            m_errorText = QCoreApplication::translate("RuleEditor", "Could not save. Try again.");
    }
    // After a success nothing more is done; after a failure the buttons come back and the error
    // shows.
    if (!self || m_saved)
        co_return;
    m_saving = false;
    showState();
}

QCoro::Task<std::optional<Record>> editRule(QWidget* parent, MailStore& store,
                                            std::optional<Record> rule) {
    QPointer<RuleEditor> editor = new RuleEditor(store, std::move(rule), parent);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
    // The result is read when the dialog finishes, before it is deleted.
    auto saved = std::make_shared<std::optional<Record>>();
    // The connection is owned by the editor and ends with it; the record is copied into shared
    // storage that outlives the dialog.
    QObject::connect(editor, &QDialog::accepted, editor,
                     [editor, saved] { *saved = editor->savedRule(); });
    co_await untilClosed(editor);
    // Nothing when cancelled or closed without a save.
    co_return *saved;
}

} // namespace tarnwick
