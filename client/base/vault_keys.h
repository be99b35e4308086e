#pragma once

#include <QString>

namespace tarnwick {

// The three base URLs the client knows. The production and legacy origins are build settings.
namespace origins {
QString production();
QString legacy();
inline const QString localDevelopment = QStringLiteral("http://127.0.0.1:8877");
// The production origin's host name, as the screens name it ("Switch to <host>").
QString productionHost();
} // namespace origins

// Names of the values kept in the credential vault. The per-profile names ("server", "token",
// "email", "cache_key") take the "production_" prefix in the production profile.
namespace vaultKeys {
inline const QString server = QStringLiteral("server");
inline const QString token = QStringLiteral("token");
inline const QString email = QStringLiteral("email");
inline const QString cacheKey = QStringLiteral("cache_key");
inline const QString productionPrefix = QStringLiteral("production_");
inline const QString activeProfile = QStringLiteral("active_profile");
inline const QString notifyAfter = QStringLiteral("notify_after");
inline const QString summaryFolded = QStringLiteral("summary_folded");
inline const QString productionProfile = QStringLiteral("production");
inline const QString legacyProfile = QStringLiteral("legacy");
} // namespace vaultKeys

// Which of the two server profiles a value or a file belongs to.
enum class Profile { Legacy, Production };

} // namespace tarnwick
