#pragma once

#include <QString>

// The channel between the main window and its message windows: its name, its methods and the
// keys of their maps.
namespace tarnwick::windowChannel {

inline const QString name = QStringLiteral("tarnwick-main");

// Message window → main window: the message it shows, with the state it shows it in.
// Main window → message window: the main window's state of that message changed.
inline const QString state = QStringLiteral("state");
// Either way: the message left the sender's store (archived, deleted or moved).
inline const QString removed = QStringLiteral("removed");
// Message window → main window, first on every link: which message it shows ("id",
// "is_read", "flagged"), so that the main window passes on its changes to that message.
inline const QString watch = QStringLiteral("watch");

inline const QString id = QStringLiteral("id");
inline const QString isRead = QStringLiteral("is_read");
inline const QString flagged = QStringLiteral("flagged");

} // namespace tarnwick::windowChannel
