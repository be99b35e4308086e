#pragma once

#include <QString>

// Screen texts of the home screen that more than one place uses.
namespace tarnwick::texts {

inline const QString allInboxes = QStringLiteral("All inboxes");
inline const QString unreadView = QStringLiteral("Unread");
inline const QString flaggedView = QStringLiteral("Flagged");
inline const QString sentView = QStringLiteral("Sent");
inline const QString snoozedView = QStringLiteral("Snoozed");
inline const QString draftsView = QStringLiteral("Drafts");
inline const QString trashView = QStringLiteral("Trash");
inline const QString junkView = QStringLiteral("Junk");
inline const QString archiveView = QStringLiteral("Archive");
inline const QString rulesEntry = QStringLiteral("Rules");
inline const QString inboxTitle = QStringLiteral("Inbox");
inline const QString comingBack = QStringLiteral("Coming back");
inline const QString searchAllFolders = QStringLiteral("Search all folders");
inline const QString noSubject = QStringLiteral("(No subject)");
inline const QString newMail = QStringLiteral("New mail");
inline const QString folders = QStringLiteral("Folders");
inline const QString separator = QStringLiteral(" · ");
inline const QString couldNotOpenWindow = QStringLiteral("Could not open the message in a window.");

} // namespace tarnwick::texts
