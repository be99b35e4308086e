// Live views of a mailbox's server folders: the folder list, pages of a folder, one
// message, and actions on a message inside its folder (addressed by folder id and "ref").
#include "api/routes.h"

#include "api/live_access.h"

#include "http/api_error.h"
#include "http/json_io.h"
#include "http/route_guard.h"
#include "mail/folder_kind.h"
#include "mail/page_cursor.h"

namespace tarnwick::service {

namespace {

// Messages per page. The query asks for one row more, and that extra row only tells browseMessages
// that a further page exists; it is never sent.
constexpr int kBrowsePageSize = 50;

// Lists folders only after requireReachable passes, so a mailbox whose provider is failing answers
// with that failure instead of a list.
void browseFolders(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                   std::int64_t userId) {
    const std::int64_t mailboxId = pathId(req, 1);
    Transaction tx(context.db);
    requireReachable(context, tx, userId, mailboxId);
    sendJson(res, 200, {{"folders", listFolders(tx, mailboxId)}});
}

// Pages newest first; "next" is the cursor below the last message shown, absent at the end.
void browseMessages(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                    std::int64_t userId) {
    const std::int64_t mailboxId = pathId(req, 1);
    std::optional<PageCursor> after;
    // An absent or empty "page" means the first page; any other text must parse as a cursor, or
    // the request fails with 400 before the database is touched.
    if (const std::string page = req.get_param_value("page"); !page.empty()) {
        after = parseCursor(page);
        if (!after) {
            throw ApiError(400, "\"page\" is not a cursor this service gave out.");
        }
    }
    Transaction tx(context.db);
    requireReachable(context, tx, userId, mailboxId);
    const FolderRef folder = requireFolder(tx, mailboxId, req.get_param_value("folder"));
    // Keyset paging on (received_at, id) descending: ?2 and ?3 are null on the first page, and
    // later pages take only rows strictly below the cursor, with id breaking ties. A cursor (1000,
    // 7) admits (999, 20) and (1000, 6) but not (1000, 7).
    auto rows = tx.query(
        std::string(kMessageSelect) +
            "WHERE m.folder_row = ?1 AND (?2 IS NULL OR m.received_at < ?2 OR "
            "(m.received_at = ?2 AND m.id < ?3)) "
            "ORDER BY m.received_at DESC, m.id DESC LIMIT ?4",
        folder.row, after ? std::optional<std::int64_t>(after->receivedAt) : std::nullopt,
        after ? std::optional<std::int64_t>(after->id) : std::nullopt, kBrowsePageSize + 1);
    nlohmann::json list = nlohmann::json::array();
    nlohmann::json reply = {{"folder", folder.key}};
    PageCursor last;
    while (rows.step()) {
        // Reaching this with 50 messages listed means row 51 exists, so "next" is the cursor of
        // message 50, the last one shown; with 50 or fewer rows the loop ends without "next".
        if (static_cast<int>(list.size()) == kBrowsePageSize) {
            reply["next"] = cursorText(last);
            break;
        }
        list.push_back(messageJson(rows, MessageView::ServerFolder));
        last = cursorOfRow(rows);
    }
    reply["messages"] = std::move(list);
    sendJson(res, 200, reply);
}

// requireRef fails with 404 unless the ref names one of the user's messages that sits in the named
// folder, so a message cannot be read through a folder it is not in.
void browseMessage(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                   std::int64_t userId) {
    const std::int64_t mailboxId = pathId(req, 1);
    Transaction tx(context.db);
    requireReachable(context, tx, userId, mailboxId);
    const FolderRef folder = requireFolder(tx, mailboxId, req.get_param_value("folder"));
    const MessageLocation message = requireRef(tx, userId, folder, req.get_param_value("ref"));
    sendJson(res, 200,
             {{"message", messageById(tx, userId, message.id, MessageView::ServerFolder, true)}});
}

// An integer is turned into its decimal text, so 42 becomes "42" and a numeric folder id or ref
// works like a quoted one; a missing field or any other type is a 400 naming the key.
std::string textOf(const nlohmann::json& body, const char* key) {
    const auto value = body.value(key, nlohmann::json());
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_number_integer()) {
        return value.dump();
    }
    throw ApiError(400, std::string("Send \"") + key + "\".");
}

void browseAction(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                  std::int64_t userId) {
    const std::int64_t mailboxId = pathId(req, 1);
    const nlohmann::json body = requireJsonObject(req);
    // Unknown actions are rejected only after the reachability, modifiable, folder and ref checks,
    // so those errors come first.
    const std::string action = textOf(body, "action");
    Transaction tx(context.db);
    const MailboxInfo mailbox = requireReachable(context, tx, userId, mailboxId);
    requireModifiable(mailbox);
    const FolderRef folder = requireFolder(tx, mailboxId, textOf(body, "folder"));
    const MessageLocation message = requireRef(tx, userId, folder, textOf(body, "ref"));
    nlohmann::json reply = {{"ok", true}};
    if (action == "read" || action == "unread") {
        tx.run("UPDATE messages SET is_read = ? WHERE row = ?", action == "read", message.row);
    } else if (action == "flag" || action == "unflag") {
        tx.run("UPDATE messages SET flagged = ? WHERE row = ?", action == "flag", message.row);
    } else if (action == "delete" && message.kind == folder_kind::trash) {
        tx.run("DELETE FROM messages WHERE row = ?", message.row); // deleting from the trash
    } else if (action == "inbox" || action == "delete" || action == "archive" || action == "junk") {
        // Only "delete" is renamed, to "trash"; the other three actions are already folder kinds.
        // The reply's "id" is the one moveMessage returns for the moved message.
        const std::string kind = action == "delete" ? "trash" : action;
        const auto target = folderOfKind(tx, mailboxId, kind);
        if (!target) {
            throw ApiError(400, "That folder does not exist in this mailbox.");
        }
        reply["id"] = moveMessage(tx, userId, message, *target);
    } else {
        throw ApiError(400, "Unknown action. Use read, unread, flag, unflag, inbox, archive, "
                            "junk or delete.");
    }
    tx.commit();
    sendJson(res, 200, reply);
}

} // namespace

// Each route's (\d+) capture is the mailbox id that pathId(req, 1) reads in the handlers.
void registerBrowseRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get(R"(/api/native/mailboxes/(\d+)/browse/)", userRoute(context, browseFolders));
    server.Get(R"(/api/native/mailboxes/(\d+)/browse/messages/)",
               userRoute(context, browseMessages));
    server.Get(R"(/api/native/mailboxes/(\d+)/browse/message/)", userRoute(context, browseMessage));
    server.Post(R"(/api/native/mailboxes/(\d+)/browse/action/)", userRoute(context, browseAction));
}

} // namespace tarnwick::service
