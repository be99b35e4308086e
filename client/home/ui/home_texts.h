/*
 * Holds home-screen strings that several places share. QT_TRANSLATE_NOOP marks each source text
 * for the "texts" translation context but returns it untranslated, so these constants hold the
 * source text. Being inline, each constant has a single instance across all files that include
 * this header.
 */
#pragma once

#include "client/base/shown_text.h"

#include <QString>

// Screen texts of the home screen that more than one place uses.
namespace tarnwick::texts {

inline const QString rulesEntry = QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Rules"));
inline const QString inboxTitle = QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Inbox"));
inline const QString comingBack = QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Coming back"));
inline const QString searchAllFolders =
    QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Search all folders"));
inline const QString noSubject = QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "(No subject)"));
inline const QString newMail = QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "New mail"));
inline const QString folders = QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Folders"));
// The separator is not marked for translation; listSummary joins the parts of the list's summary
// line with it.
inline const QString separator = QStringLiteral(" · ");
inline const QString couldNotOpenWindow =
    QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Could not open the message in a window."));

} // namespace tarnwick::texts
