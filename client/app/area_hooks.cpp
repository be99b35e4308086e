/*
 * Wires each area into shared tables at startup. Message windows get a call table whose lambdas
 * forward to the live-folder functions. Snoozing, organizing and notifications register their own
 * store hooks.
 */
#include "client/app/area_hooks.h"

#include "client/folders/combined_folders.h"
#include "client/folders/live_folders.h"
#include "client/later/snoozing.h"
#include "client/notify/notifications.h"
#include "client/organize/preferences.h"
#include "client/window/live_folder_calls.h"

namespace tarnwick {

namespace {

// Message windows act on server-folder messages through the folders area.
void registerLiveFolderCalls() {
    LiveFolderCalls& calls = liveFolderCalls();
    calls.openLiveMessage = [](MailStore& store, qint64 id) {
        return LiveFolders::openLiveMessage(store, id);
    };
    // Only Inbox becomes a live Inbox move; every other action, Archive and Move included, is
    // passed on as a live Delete.
    calls.liveMove = [](MailStore& store, qint64 id, MessageAction action) {
        return LiveFolders::liveMove(store, id,
                                     action == MessageAction::Inbox
                                         ? LiveFolders::LiveAction::Inbox
                                         : LiveFolders::LiveAction::Delete);
    };
    calls.unarchive = [](MailStore& store, qint64 id) { return LiveFolders::unarchive(store, id); };
}

} // namespace

void registerAreaHooks() {
    registerLiveFolderCalls();
    Snoozing::registerStoreHooks();
    Organizing::registerStoreHooks();
    registerNotificationHooks();
}

} // namespace tarnwick
