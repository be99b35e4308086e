#pragma once

#include <QCoreApplication>
#include <QString>

namespace tarnwick::LiveFolders {

// The sentences of server-side views. Numbers and names are filled in here so that the
// plural rule of each sentence lives in one place.
inline QString couldNotLoadFolders(const QString& address) {
    return QCoreApplication::translate("LiveFolders", "Could not load folders for %1.")
        .arg(address);
}
inline QString couldNotLoadFolder() {
    return QCoreApplication::translate("LiveFolders", "Could not load this folder. Try again.");
}
inline QString couldNotUpdate() {
    return QCoreApplication::translate("LiveFolders", "Could not update the message.");
}
inline QString couldNotReach() {
    return QCoreApplication::translate("LiveFolders", "Could not reach Tarnwick. Try again.");
}
inline QString couldNotLoadArchive() {
    return QCoreApplication::translate("LiveFolders", "Could not load the archive. Try again.");
}
inline QString couldNotSearch() {
    return QCoreApplication::translate("LiveFolders", "Could not search your accounts. Try again.");
}
inline QString notEveryResult() {
    return QCoreApplication::translate("LiveFolders",
                                       "Not every result could be loaded. Try again.");
}

// "The Junk of 2 accounts could not be read."; `view` is the view's shown name.
QString unreadAccounts(const QString& view, int count);
// "1 account could not be searched."
QString unsearchedAccounts(int count);

} // namespace tarnwick::LiveFolders
