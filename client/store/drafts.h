#pragma once

#include "client/base/shown_text.h"

#include "client/base/record.h"

#include <QString>

namespace tarnwick {

// Two drafts say the same thing: versions, ids and times aside.
bool sameDraftContent(const Record& a, const Record& b);

// A version 4 UUID from the system's secure random source.
QString uuid();

namespace texts {
inline const QString draftsOffline =
    QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Offline · drafts remain saved on this device"));
inline const QString draftsSessionExpired = QString::fromUtf8(
    QT_TRANSLATE_NOOP("texts", "Session expired. Sign in again to sync your saved drafts."));
inline const QString draftConflict = QString::fromUtf8(
    QT_TRANSLATE_NOOP("texts", "A draft changed on another device. Both versions were kept."));
QString draftNotSynced(int status);
} // namespace texts

} // namespace tarnwick
