/*
 * Declares the add-mailbox wizard dialog. It keeps one page widget per Step and flags for the
 * busy, error, help and server-settings state, each of which has a getter. The asynchronous steps
 * are coroutines that run() takes by member pointer. The public accessors hand out the input
 * fields and buttons so that outside code can read or drive them.
 */
#pragma once

#include "client/actions/action_host.h"
#include "client/base/record.h"

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>

#include <functional>

// Forward declarations are enough because the header holds these widgets only through pointers.
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tarnwick {

// MailStore is held by reference and BusySpinner by pointer, so neither needs its full definition
// here.
class BusySpinner;
class MailStore;

// The wizard that joins another mailbox to the account in three steps: the address (the
// service discovers its provider), then either the password and server settings of an IMAP
// mailbox, or a note that the sign-in goes on in the browser (Microsoft and Google).
class AddAccount : public QDialog {
    Q_OBJECT
public:
    enum class Step { Email, Password, Browser };

    // `notify` shows a brief notice in the home window.
    AddAccount(MailStore& store, std::function<void(Notice)> notify, QWidget* parent = nullptr);

    // These read the dialog's state fields as they stand and change nothing.
    Step step() const { return m_step; }
    bool busy() const { return m_busy; }
    QString errorText() const { return m_errorText; }
    bool showsServerSettings() const { return m_showServerSettings; }

    // Each accessor returns the stored pointer, which stays null until that widget has been built.
    QLineEdit* emailField() const { return m_email; }
    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* imapHostField() const { return m_imapHost; }
    QLineEdit* imapPortField() const { return m_imapPort; }
    QLineEdit* smtpHostField() const { return m_smtpHost; }
    QLineEdit* smtpPortField() const { return m_smtpPort; }
    QCheckBox* smtpSslBox() const { return m_smtpSsl; }
    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    using Action = QCoro::Task<> (AddAccount::*)();

    QWidget* emailStep();
    QWidget* passwordStep();
    QWidget* browserStep();
    // headingLabel is an optional out-parameter that receives the created heading label when
    // given; it defaults to null.
    QWidget* title(const QString& heading, const QString& subtitle,
                   QLabel** headingLabel = nullptr);
    QWidget* serverSettings();
    QWidget* helpBox();
    QWidget* buttonRow();
    void pickProvider(const QString& name);
    void primary();
    void goBack();
    void toggleServerSettings();
    void togglePassword();
    void redraw();
    QSize room() const;
    void fit();
    void setStep(Step step);
    void fillFromDiscovery(const Record& reply);
    // Const, so it only reads the dialog's fields to build the request body.
    QJsonObject imapBody() const;

    QCoro::Task<> continueFromEmail(); // leaves the email step
    QCoro::Task<bool> confirmGoogle(QString disclosure);
    QCoro::Task<> connectMailbox(); // submits the password step
    // Only continueFromEmail and connectMailbox fit the Action signature; confirmGoogle returns a
    // bool task and cannot be passed here.
    QCoro::Task<> run(Action action);

    // A reference, so the store must outlive the dialog.
    MailStore& m_store;
    std::function<void(Notice)> m_notify;

    // Read through busy(); starts false.
    bool m_busy = false;
    bool m_showServerSettings = false;
    bool m_obscurePassword = true;
    Step m_step = Step::Email;
    QString m_errorText;
    QString m_helpText;
    QString m_helpUrl;
    // Starts as Microsoft, one of the two browser sign-in providers the class comment names.
    QString m_providerName = QStringLiteral("Microsoft");

    // All widget pointers start null and are set only when the widgets are built.
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_imapHost = nullptr;
    QLineEdit* m_imapPort = nullptr;
    QLineEdit* m_smtpHost = nullptr;
    QLineEdit* m_smtpPort = nullptr;
    QLineEdit* m_username = nullptr;
    QCheckBox* m_smtpSsl = nullptr;
    QAction* m_passwordToggle = nullptr;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    // One page per Step value: Email, Password and Browser.
    QWidget* m_emailPage = nullptr;
    QWidget* m_passwordPage = nullptr;
    QWidget* m_browserPage = nullptr;
    QWidget* m_settings = nullptr;
    QWidget* m_help = nullptr;
    QLabel* m_helpLabel = nullptr;
    QPushButton* m_helpLink = nullptr;
    QPushButton* m_settingsToggle = nullptr;
    QLabel* m_passwordHeading = nullptr;
    QLabel* m_browserSubtitle = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_primary = nullptr;
    BusySpinner* m_spinner = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace tarnwick
