#pragma once

#include "client/base/record.h"

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tarnwick {

class MailStore;

// The form of one rule: account, where to look, the text, what to do and, for moves, the
// folder. Saving sends the form as it stands (the service judges it) and closes with the
// saved rule; a refusal shows under the form and the editor stays open.
class RuleEditor : public QDialog {
    Q_OBJECT
public:
    // `rule` is a saved rule to change, a template without "id", or nothing for a blank rule.
    RuleEditor(MailStore& store, std::optional<Record> rule, QWidget* parent);

    // The rule as the service saved it, once the editor closed by saving.
    const std::optional<Record>& savedRule() const { return m_saved; }

    // The folder line's state, as the user sees it.
    enum class FolderState { Hidden, ChooseAccount, Loading, Failed, Loaded };
    FolderState folderState() const { return m_folderState; }
    QComboBox* accountBox() const { return m_account; }
    QComboBox* fieldBox() const { return m_field; }
    QComboBox* actionBox() const { return m_action; }
    QComboBox* folderBox() const { return m_folderBox; }
    QLineEdit* containsField() const { return m_contains; }
    QPushButton* saveButton() const { return m_saveButton; }
    QString errorText() const { return m_errorText; }
    // The body that "Save" sends.
    QJsonObject requestBody() const;

private:
    QWidget* labelledRow(const QString& label, QWidget* control);
    void fillChoices();
    QCoro::Task<> loadFolders();
    QCoro::Task<> save();
    void showFolderLine();
    void showState();

    MailStore& m_store;
    std::optional<Record> m_rule;
    std::optional<qint64> m_mailboxId;
    std::optional<Record> m_folder;
    RecordList m_folders;
    FolderState m_folderState = FolderState::Hidden;
    int m_folderLoads = 0; // a newer load makes an older one's answer stale
    bool m_saving = false;
    QString m_errorText;
    std::optional<Record> m_saved;

    QComboBox* m_account = nullptr;
    QComboBox* m_field = nullptr;
    QLineEdit* m_contains = nullptr;
    QComboBox* m_action = nullptr;
    QWidget* m_folderRow = nullptr;
    QVBoxLayout* m_folderLine = nullptr;
    QComboBox* m_folderBox = nullptr;
    QLabel* m_deleteNote = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_saveButton = nullptr;
};

// Opens the editor over `parent` and yields the saved rule, or nothing when cancelled.
QCoro::Task<std::optional<Record>> editRule(QWidget* parent, MailStore& store,
                                            std::optional<Record> rule);

} // namespace tarnwick
