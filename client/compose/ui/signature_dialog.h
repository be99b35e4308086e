#pragma once

#include "client/base/record.h"

#include <QCoroTask>
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tarnwick {

class MailStore;

namespace texts {
inline const QString couldNotSaveSignature =
    QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Could not save. Try again."));
} // namespace texts

// Edits one mailbox's signature. Saving keeps the dialog open with its text and the reason
// when the service refuses or cannot be reached; it closes once saved.
class SignatureDialog : public QDialog {
    Q_OBJECT
public:
    SignatureDialog(MailStore& store, Record mailbox, QWidget* parent);

    static constexpr int maxLength = 2000;

    void reject() override; // not while saving

private:
    QCoro::Task<> save();
    void setSaving(bool saving);
    void limitLength();

    MailStore& m_store;
    Record m_mailbox;
    bool m_saving = false;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_counter = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

// Opens the signature dialog for `mailbox` over `parent`; it deletes itself when closed.
void openSignatureDialog(MailStore& store, QWidget* parent, const Record& mailbox);

} // namespace tarnwick
