/*
 * Routes a just-chosen view to the call that opens its server-side part. Combined views go to
 * their openers; a server folder goes to `openLiveFolder` once its mailbox and folder records are
 * found in the store.
 */
#include "client/folders/open_view.h"

#include "client/base/json_keys.h"
#include "client/folders/combined_folders.h"
#include "client/folders/live_folders.h"
#include "client/folders/live_requests.h"
#include "client/store/mail_store.h"

namespace tarnwick::LiveFolders {

namespace {

QCoro::Task<> openFolderOf(MailStore& store, const View& view) {
    std::optional<Record> mailbox;
    // No break, so if several boxes share the id, the last one wins.
    for (const Record& box : store.boxes) {
        if (box.integer(jsonKeys::id) == view.mailboxId)
            mailbox = box;
    }
    auto folders = store.folderLists.find(view.mailboxId);
    // Nothing opens if the mailbox is unknown or its folder list hasn't been loaded.
    if (!mailbox || folders == store.folderLists.end())
        co_return;
    for (const Record& folder : folders->second) {
        // Ids are compared as text, the form `textOf` also gives the view.
        if (textOf(folder, jsonKeys::id) == view.folderId) {
            co_await openLiveFolder(store, *mailbox, folder);
            co_return;
        }
    }
}

} // namespace

QCoro::Task<> openServerView(MailStore& store, View view) {
    switch (view.kind) {
    case ViewKind::Archive:
        co_await openArchive(store);
        break;
    case ViewKind::Junk:
        co_await openJunk(store);
        break;
    case ViewKind::Trash:
        co_await openTrash(store);
        break;
    case ViewKind::ServerFolder:
        co_await openFolderOf(store, view);
        break;
    // Local views open nothing on the server.
    default:
        break;
    }
}

} // namespace tarnwick::LiveFolders
