#pragma once

#include <QWidget>

namespace tarnwick {

class MailStore;

// The two screens the root switches between. Each unit that builds one provides it here.
QWidget* createSignInScreen(MailStore& store, QWidget* parent);
QWidget* createHomeScreen(MailStore& store, QWidget* parent);

} // namespace tarnwick
