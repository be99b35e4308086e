#pragma once

#include "client/base/account_slots.h"
#include "client/base/message_order.h"
#include "client/base/record.h"

#include <QHash>
#include <QString>
#include <QtGlobal> // QT_TRANSLATE_NOOP marks the texts for translation

#include <stdexcept>

namespace tarnwick {

// Why a full sync or a refresh stopped. The text is internal: the user only ever sees the
// interrupted status.
class SyncFailed : public std::runtime_error {
public:
    explicit SyncFailed(const QString& why) : std::runtime_error(why.toStdString()) {}
};

namespace texts {
inline const QString syncInterrupted = QString::fromUtf8(
    QT_TRANSLATE_NOOP("texts", "Sync interrupted · saved mail was kept on this device"));
inline const QString refreshInterrupted = QString::fromUtf8(
    QT_TRANSLATE_NOOP("texts", "Refresh interrupted · saved mail was kept on this device"));
inline const QString sessionExpired =
    QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Session expired. Sign in again."));
} // namespace texts

} // namespace tarnwick
