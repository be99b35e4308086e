/*
 * Supplies the two root screens, a SignIn and a MailHome widget, each built on the shared store
 * and parented to the caller's widget.
 */
#include "client/app/screens.h"

#include "client/home/ui/mail_home.h"
#include "client/session/ui/sign_in_screen.h"

namespace tarnwick {

QWidget* createSignInScreen(MailStore& store, QWidget* parent) {
    return new SignIn(store, parent);
}

QWidget* createHomeScreen(MailStore& store, QWidget* parent) {
    return new MailHome(store, parent);
}

} // namespace tarnwick
