#pragma once

#include "client/base/vault_keys.h"

#include <QString>

namespace tarnwick::texts {

inline const QString draftsBelongToPreviousAccount = QStringLiteral(
    "Offline drafts belong to the previous account. Sign in to it and sync first, or choose "
    "Remove saved mail from this device.");
inline const QString notUpgraded =
    QStringLiteral("This server has not been upgraded to the current Tarnwick service.");
inline const QString signInFailed = QStringLiteral("Sign in failed");
inline const QString useHttps = QStringLiteral("Use an HTTPS server.");
inline const QString syncOrDiscardFirst =
    QStringLiteral("Sync or explicitly discard unsynced drafts before signing out.");

inline QString onlyProduction() {
    return QStringLiteral("This app only connects to ") + origins::productionHost() + u'.';
}

} // namespace tarnwick::texts
