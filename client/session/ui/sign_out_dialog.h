#pragma once

#include <QCoroTask>

class QWidget;

namespace tarnwick {

class MailStore;

// The account menu's "Sign out": asks first when drafts exist only on this device ("Cancel",
// "Sync first", "Discard and sign out"), then signs out. Failures of forgetting the device
// reach the caller.
QCoro::Task<> confirmSignOut(MailStore& store, QWidget* parent);

} // namespace tarnwick
