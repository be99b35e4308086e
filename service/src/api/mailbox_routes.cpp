// The user's mailboxes: listing, folder lists and the junk counter. Joining and changing
// mailboxes are in account_routes.cpp.
#include "api/routes.h"

#include "http/json_io.h"
#include "http/route_guard.h"
#include "mail/mailboxes.h"

namespace tarnwick::service {

namespace {

void listAll(ServiceContext& context, const httplib::Request&, httplib::Response& res,
             std::int64_t userId) {
    Transaction tx(context.db);
    sendJson(res, 200, {{"mailboxes", listMailboxes(tx, userId)}});
}

// Unlike the browse folder list, this one checks requireModifiable on the stored mailbox rather
// than requireReachable.
void folders(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
             std::int64_t userId) {
    const std::int64_t mailboxId = pathId(req, 1);
    Transaction tx(context.db);
    requireModifiable(requireMailbox(tx, userId, mailboxId));
    sendJson(res, 200, {{"folders", listFolders(tx, mailboxId)}});
}

// Marks every unseen junk message of the user, across all mailboxes, as seen; a repeat changes
// nothing more, since only rows with junk_seen 0 match.
void junkSeen(ServiceContext& context, const httplib::Request&, httplib::Response& res,
              std::int64_t userId) {
    Transaction tx(context.db);
    tx.run("UPDATE messages SET junk_seen = 1 WHERE user_id = ? AND kind = 'junk' AND "
           "junk_seen = 0",
           userId);
    tx.commit();
    sendJson(res, 200, {{"ok", true}});
}

} // namespace

// The (\d+) capture in the folders route is the mailbox id read by pathId(req, 1).
void registerMailboxRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get("/api/native/mailboxes/", userRoute(context, listAll));
    server.Get(R"(/api/native/mailboxes/(\d+)/folders/)", userRoute(context, folders));
    server.Post("/api/native/junk/seen/", userRoute(context, junkSeen));
}

} // namespace tarnwick::service
