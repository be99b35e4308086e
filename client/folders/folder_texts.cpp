/*
 * Chooses the singular or plural sentence by count and fills in the view name and the number. Only
 * a count of exactly 1 takes the singular, so 0 uses the plural.
 */
#include "client/folders/folder_texts.h"

namespace tarnwick::LiveFolders {

QString unreadAccounts(const QString& view, int count) {
    if (count == 1)
        return QCoreApplication::translate("LiveFolders", "The %1 of %2 account could not be read.")
            .arg(view)
            .arg(count);
    return QCoreApplication::translate("LiveFolders", "The %1 of %2 accounts could not be read.")
        .arg(view)
        .arg(count);
}

QString unsearchedAccounts(int count) {
    if (count == 1)
        return QCoreApplication::translate("LiveFolders", "%1 account could not be searched.")
            .arg(count);
    return QCoreApplication::translate("LiveFolders", "%1 accounts could not be searched.")
        .arg(count);
}

} // namespace tarnwick::LiveFolders
