#pragma once

#include <QMainWindow>
#include <QPointer>

class QStackedWidget;

namespace tarnwick {

class MailStore;
class SystemBrightness;

// The main window's root: owns the one store, starts it, and shows the sign-in screen while
// there is no session and the home screen otherwise, switching by itself on every change.
class Tarnwick : public QMainWindow {
    Q_OBJECT
public:
    explicit Tarnwick(QWidget* parent = nullptr);
    ~Tarnwick() override;

    MailStore& store() const { return *m_store; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void follow();
    void showScreen(bool signedIn);
    void rebuildForBrightness();

    MailStore* m_store;
    SystemBrightness* m_brightness;
    QPointer<QWidget> m_screen;
    std::optional<bool> m_signedIn;
};

} // namespace tarnwick
