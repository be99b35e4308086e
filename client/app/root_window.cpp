/*
 * Implements the root window. It owns the store and a brightness watcher and applies the theme. On
 * every store change it re-evaluates which screen to show, building a new one only when the
 * signed-in state differs from the one last shown.
 */
#include "client/app/root_window.h"

#include "client/app/screens.h"
#include "client/base/async.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/system_brightness.h"
#include "client/theme/ui/theme.h"

#include <QEvent>

namespace tarnwick {

Tarnwick::Tarnwick(QWidget* parent)
    : QMainWindow(parent), m_store(new MailStore(this)), m_brightness(new SystemBrightness(this)) {
    applyTheme(m_brightness->current());
    connect(m_brightness, &SystemBrightness::changed, this, &Tarnwick::rebuildForBrightness);
    setWindowTitle(QStringLiteral("Tarnwick"));
    resize(1200, 760);
    connect(m_store, &MailStore::storeChanged, this, &Tarnwick::follow);
    // m_signedIn starts empty, so this first call always builds a screen, before the store's init
    // has run.
    follow();
    detach(m_store->init());
}

Tarnwick::~Tarnwick() {
    m_store->dispose();
}

void Tarnwick::follow() {
    showScreen(m_store->token.has_value());
}

void Tarnwick::showScreen(bool signedIn) {
    if (m_signedIn == signedIn)
        return;
    m_signedIn = signedIn;
    QWidget* next =
        signedIn ? createHomeScreen(*m_store, this) : createSignInScreen(*m_store, this);
    setCentralWidget(next); // deletes the previous screen
    m_screen = next;
}

// A new palette rebuilds the whole screen, so nothing keeps a colour of the old one.
void Tarnwick::rebuildForBrightness() {
    applyTheme(m_brightness->current());
    // Clearing the remembered state makes showScreen rebuild the screen even though the session
    // has not changed.
    m_signedIn.reset();
    follow();
}

void Tarnwick::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
}

} // namespace tarnwick
