#pragma once

#include "client/base/record.h"
#include "client/service/reply.h"

namespace tarnwick {

namespace texts {
inline const QString unreachable =
    QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Tarnwick could not be reached. Try again."));
inline const QString somethingWrong =
    QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Something went wrong. Try again."));
} // namespace texts

namespace MailboxApi {
// The standard way to read a reply: its JSON map when the status is 200, else AccountError
// with the service's "error" sentence (or a general one).
Record json(const Reply& reply);
} // namespace MailboxApi

} // namespace tarnwick
