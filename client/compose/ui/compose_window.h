#pragma once

#include <QtGlobal> // QT_TRANSLATE_NOOP marks the texts for translation

#include "client/base/chain.h"
#include "client/base/record.h"
#include "client/compose/attached_files.h"
#include "client/compose/draft_saving.h"
#include "client/compose/ui/address_input.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextDocument;
class QTextEdit;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace tarnwick {

class MailStore;
class BusySpinner;

namespace texts {
inline const QString couldNotSaveDraftOnDevice = QString::fromUtf8(
    QT_TRANSLATE_NOOP("texts", "Could not save this draft on this device. Try again."));
inline const QString addRecipientAndMessage =
    QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Add a recipient and a message."));
} // namespace texts

// The compose window: writes a new message, a reply, a forward, or continues a draft. It keeps
// the draft on the device while the user types (800 ms after the last edit), lets the store
// upload it, and hands the message to the store to send now or later. Closing saves first;
// a failed save keeps the window open.
class Compose : public QDialog {
    Q_OBJECT
public:
    // `draft` is a draft being continued; `preset` the starting values of a new message
    // ("title", "mailbox_id", "recipient", "cc", "bcc", "subject", "body", "reply_to_id").
    Compose(MailStore& store, std::optional<Record> draft, std::optional<Record> preset,
            QWidget* parent);
    ~Compose() override;

    // The delay between the last edit and the automatic save.
    static constexpr int saveDelayMs = 800;

    void done(int result) override; // closing by any other way goes through the saving close

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Building the window.
    void buildTopBar(QVBoxLayout* column, const QString& title);
    void buildFrom(QVBoxLayout* column);
    void buildAddresses(QVBoxLayout* column);
    void buildBody(QVBoxLayout* column);
    QWidget* labelledField(const QString& label, QWidget* child);
    QWidget* addressField(const QString& label, const QString& text, AddressInput** field);
    QPushButton* toggleButton(const QString& label, std::function<void()> action);

    // Content.
    QTextDocument* startingDocument(const Record& source);
    QString snapshot() const;
    QString currentPlainBody() const;
    QString currentHtmlBody() const;
    std::optional<QDateTime> scheduledAt() const;
    // Replaces the signature block in the document with the one of `mailboxId` (before that
    // mailbox becomes the sending one); compose_signature.cpp.
    void swapSignature(const QString& mailboxId);

    // Saving and closing.
    void changed();
    QCoro::Task<bool> persistDraft(DraftUpload upload = DraftUpload::Start);
    static QCoro::Task<bool> saveStep(QPointer<Compose> self, MailStore* store,
                                      std::shared_ptr<std::optional<Record>> draft,
                                      std::shared_ptr<bool> lastResult, ComposedDraft fields,
                                      DraftUpload upload, int edits);
    QCoro::Task<> closeSaving();
    QCoro::Task<> saveAndClose();
    void onApplicationState(Qt::ApplicationState state);

    // Attaching and sending.
    QCoro::Task<> attachFiles();
    QCoro::Task<> sendNow(std::optional<QDateTime> at = std::nullopt);
    QCoro::Task<> sendLater();

    // Redraws what depends on the state.
    void refresh();
    void followDraftUploads();
    void rebuildChips();
    void setSending(bool sending);
    void setError(const QString& text);
    void setStateText(const QString& text);

    MailStore& m_store;

    // Display state.
    std::optional<QString> m_mailboxId;
    std::optional<qint64> m_replyToId;
    // The draft last saved for this window; shared with saves still running after it closes.
    std::shared_ptr<std::optional<Record>> m_draft;
    bool m_continuesDraft = false;
    std::vector<AttachedFile> m_files;
    bool m_showCc = false;
    bool m_showBcc = false;
    bool m_sending = false;
    bool m_attaching = false;
    bool m_dirty = false;
    int m_edits = 0;
    QString m_baseline;
    QString m_signature; // the signature block now in the document, "" when none was put in
    QString m_stateText;
    QString m_uploadNotice; // the store's sentence about draft uploads, while it holds
    QString m_errorText;
    QTimer m_saveTimer;
    std::shared_ptr<Chain> m_saves = std::make_shared<Chain>();
    std::shared_ptr<bool> m_lastSaveResult = std::make_shared<bool>(true);
    bool m_closing = false;
    bool m_mayClose = false;

    // Widgets.
    AddressInput* m_to = nullptr;
    AddressInput* m_cc = nullptr;
    AddressInput* m_bcc = nullptr;
    QLineEdit* m_subject = nullptr;
    QWidget* m_ccRow = nullptr;
    QWidget* m_bccRow = nullptr;
    QPushButton* m_ccToggle = nullptr;
    QPushButton* m_bccToggle = nullptr;
    QComboBox* m_from = nullptr;
    QTextEdit* m_editor = nullptr;
    QWidget* m_toolbar = nullptr;
    QPushButton* m_sendButton = nullptr;
    BusySpinner* m_sendSpinner = nullptr;
    QToolButton* m_sendLaterButton = nullptr;
    QToolButton* m_attachButton = nullptr;
    BusySpinner* m_attachSpinner = nullptr;
    QToolButton* m_saveAndCloseButton = nullptr;
    QToolButton* m_closeButton = nullptr;
    QLabel* m_stateLabel = nullptr;
    QLabel* m_scheduleNotice = nullptr;
    QWidget* m_chips = nullptr;
    QLabel* m_errorStrip = nullptr;
};

// Opens the compose window as a modal dialog over `parent`'s window, with the window behind
// dimmed, sized to the window (at most 820 by 640, with a 32-unit margin in wide windows).
// The window deletes itself when it closes.
Compose* openCompose(MailStore& store, QWidget* parent, std::optional<Record> draft = {},
                     std::optional<Record> preset = {});

} // namespace tarnwick
