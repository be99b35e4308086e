#pragma once

#include "client/base/record.h"

#include <QString>

namespace tarnwick {

// Two drafts say the same thing: versions, ids and times aside.
bool sameDraftContent(const Record& a, const Record& b);

// A version 4 UUID from the system's secure random source.
QString uuid();

namespace texts {
inline const QString draftsOffline =
    QStringLiteral("Offline · drafts remain saved on this device");
inline const QString draftsSessionExpired =
    QStringLiteral("Session expired. Sign in again to sync your saved drafts.");
inline const QString draftConflict =
    QStringLiteral("A draft changed on another device. Both versions were kept.");
QString draftNotSynced(int status);
} // namespace texts

} // namespace tarnwick
