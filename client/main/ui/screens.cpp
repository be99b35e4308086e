/*
 * Builds the top-level screens as widgets parented to the caller's widget. Sign-in is its own
 * widget class, and the home screen is one centred label.
 */
#include "client/main/ui/screens.h"

#include "client/main/ui/sign_in.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

QWidget* simpleScreen(const QString& text, QWidget* parent) {
    // The layout and label are children of `screen`, so deleting the screen deletes them too.
    auto* screen = new QWidget(parent);
    auto* layout = new QVBoxLayout(screen);
    auto* label = new QLabel(text, screen);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return screen;
}

} // namespace

QWidget* createSignInScreen(MailStore& store, QWidget* parent) {
    return new SignIn(store, parent);
}

QWidget* createHomeScreen(MailStore&, QWidget* parent) {
    return simpleScreen(QStringLiteral("Tarnwick"), parent);
}

} // namespace tarnwick
