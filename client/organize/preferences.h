#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QStringList>

namespace tarnwick {

class MailStore;

namespace Organizing {

// Replaces the store's copy of the preferences with the service's. Never fails: a failed
// load leaves the copy as it was.
QCoro::Task<> loadPreferences(MailStore& store);

// Lays `changes` over the copy at once, then stores them on the service. On failure the copy
// springs back and the failure goes to the caller.
QCoro::Task<> savePreferences(MailStore& store, QJsonObject changes);

QString accountGrouping(const MailStore& store); // "none", "provider" or "custom"
QString translateTo(const MailStore& store);     // "" when there is no default language
QStringList favouriteLanguages(const MailStore& store);

// Lets every store load the service's preferences after each full sync. Idempotent.
void registerStoreHooks();

} // namespace Organizing
} // namespace tarnwick
