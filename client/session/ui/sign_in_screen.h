#pragma once

#include <QCoroTask>
#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnwick {

class BusySpinner;
class MailStore;

// The sign-in screen, shown while the store has no session. Reads the store, follows its
// notifications, and acts only through its operations.
class SignIn : public QWidget {
    Q_OBJECT
public:
    SignIn(MailStore& store, QWidget* parent = nullptr);

    // Signs in with what the fields hold.
    QCoro::Task<> signIn();
    // "Remove saved mail from this device": asks, then forgets the device.
    QCoro::Task<> removeLocalData();

    bool showServer() const { return m_showServer; }
    // The brief failure notice at the bottom, "" when none shows.
    QString noticeText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildColumn();
    void addFields(QWidget* column);
    void addActions(QWidget* column);
    void addFooter(QWidget* column);
    void follow();
    void applyColours();
    void showNotice(const QString& text);
    void openPage(const QString& path);
    QCoro::Task<> switchServer();
    QCoro::Task<> openSavedProfile();

    MailStore& m_store;
    bool m_showServer = false;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_server = nullptr;
    QWidget* m_serverRow = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_helper = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_signIn = nullptr;
    BusySpinner* m_spinner = nullptr;
    QPushButton* m_serverSettings = nullptr;
    QPushButton* m_switch = nullptr;
    QPushButton* m_openSaved = nullptr;
    QPushButton* m_removeLocal = nullptr;
    QLabel* m_notice = nullptr;
    QTimer m_noticeTimer;
};

} // namespace tarnwick
