/*
 * Translatable texts for signing in and out. The constants hold the untranslated source text,
 * because QT_TRANSLATE_NOOP only marks a string for extraction, so they still need translating
 * where they are shown. onlyProduction instead translates when it is called and fills in the
 * production host.
 */
#pragma once

#include "client/base/shown_text.h"

#include "client/base/vault_keys.h"

#include <QString>

namespace tarnwick::texts {

inline const QString draftsBelongToPreviousAccount = QString::fromUtf8(QT_TRANSLATE_NOOP(
    "texts",
    "Offline drafts belong to the previous account. Sign in to it and sync first, or choose "
    "Remove saved mail from this device."));
inline const QString notUpgraded = QString::fromUtf8(QT_TRANSLATE_NOOP(
    "texts", "This server has not been upgraded to the current Tarnwick service."));
inline const QString signInFailed = QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Sign in failed"));
inline const QString useHttps =
    QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Use an HTTPS server."));
inline const QString syncOrDiscardFirst = QString::fromUtf8(
    QT_TRANSLATE_NOOP("texts", "Sync or explicitly discard unsynced drafts before signing out."));

// Builds the text anew on each call, so it follows the current language and host.
inline QString onlyProduction() {
    return QCoreApplication::translate(textsContext, "This app only connects to %1.")
        .arg(origins::productionHost());
}

} // namespace tarnwick::texts
