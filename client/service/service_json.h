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

// The sentence of a failed reply's JSON map: its "error" value as text (a number or true as
// written, a nested value as its JSON), or `fallback` when "error" is absent, null or an empty
// text, so that a failure never shows an empty sentence.
QString errorText(const Record& reply, const QString& fallback);

namespace MailboxApi {
// The standard way to read a reply: its JSON map when the status is 200, else AccountError
// with the service's "error" sentence (or a general one).
Record json(const Reply& reply);
} // namespace MailboxApi

} // namespace tarnwick
