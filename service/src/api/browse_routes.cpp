// Live views of a mailbox's server folders: the folder list, pages of a folder, one
// message, and actions on a message inside its folder (addressed by folder id and "ref").
#include "api/routes.h"

#include "http/api_error.h"
#include "http/json_io.h"
#include "http/route_guard.h"
#include "mail/folder_kind.h"
#include "mail/mailboxes.h"
#include "mail/messages.h"

#include <algorithm>
#include <charconv>

namespace tarnwick::service {

namespace {

constexpr int kBrowsePageSize = 50;

// A mailbox whose provider the service cannot reach right now cannot be read live.
MailboxInfo requireReachable(Transaction& tx, std::int64_t userId, std::int64_t mailboxId) {
    MailboxInfo mailbox = requireMailbox(tx, userId, mailboxId);
    if (!mailbox.lastError.empty()) {
        throw ApiError(502, mailbox.address + " could not be reached: " + mailbox.lastError);
    }
    return mailbox;
}

struct FolderRef {
    std::int64_t row;
    std::string key;
};

// The folder a request names: a folder id of the mailbox, or "__JUNK__", "__TRASH__" and
// "__ARCHIVE__" for that kind of folder, whatever the provider calls it.
FolderRef requireFolder(Transaction& tx, std::int64_t mailboxId, const std::string& name) {
    std::string key = name;
    if (name == "__JUNK__" || name == "__TRASH__" || name == "__ARCHIVE__") {
        const std::string kind = name == "__JUNK__"    ? "junk"
                                 : name == "__TRASH__" ? "trash"
                                                       : "archive";
        auto row = tx.query("SELECT folder_key FROM folders WHERE mailbox_id = ? AND kind = ? "
                            "ORDER BY position LIMIT 1",
                            mailboxId, kind);
        if (row.step()) {
            key = row.text(0);
        }
    }
    const auto row = folderByKey(tx, mailboxId, key);
    if (!row) {
        throw ApiError(404, "Folder not found.");
    }
    return {*row, key};
}

std::optional<std::int64_t> parseRef(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

MessageLocation requireRef(Transaction& tx, std::int64_t userId, const FolderRef& folder,
                           const std::string& ref) {
    const auto id = parseRef(ref);
    auto message = id ? findMessage(tx, userId, *id) : std::nullopt;
    if (!message) {
        throw ApiError(404, "Message not found in this folder.");
    }
    auto inFolder = tx.query("SELECT folder_row FROM messages WHERE row = ?", message->row);
    inFolder.step();
    if (inFolder.integer(0) != folder.row) {
        throw ApiError(404, "Message not found in this folder.");
    }
    return *message;
}

void browseFolders(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                   std::int64_t userId) {
    const std::int64_t mailboxId = pathId(req, 1);
    Transaction tx(context.db);
    requireReachable(tx, userId, mailboxId);
    sendJson(res, 200, {{"folders", listFolders(tx, mailboxId)}});
}

// Pages newest first; the cursor "RECEIVED_AT:ID" continues below the last message shown,
// so paging neither repeats nor skips while mail arrives.
void browseMessages(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                    std::int64_t userId) {
    const std::int64_t mailboxId = pathId(req, 1);
    std::optional<std::int64_t> afterTime;
    std::optional<std::int64_t> afterId;
    if (const std::string page = req.get_param_value("page"); !page.empty()) {
        const auto colon = page.find(':');
        afterTime = colon == std::string::npos ? std::nullopt : parseRef(page.substr(0, colon));
        afterId = colon == std::string::npos ? std::nullopt : parseRef(page.substr(colon + 1));
        if (!afterTime || !afterId) {
            throw ApiError(400, "\"page\" is not a cursor this service gave out.");
        }
    }
    Transaction tx(context.db);
    requireReachable(tx, userId, mailboxId);
    const FolderRef folder = requireFolder(tx, mailboxId, req.get_param_value("folder"));
    auto rows = tx.query(std::string(kMessageSelect) +
                             "WHERE m.folder_row = ?1 AND (?2 IS NULL OR m.received_at < ?2 OR "
                             "(m.received_at = ?2 AND m.id < ?3)) "
                             "ORDER BY m.received_at DESC, m.id DESC LIMIT ?4",
                         folder.row, afterTime, afterId, kBrowsePageSize + 1);
    nlohmann::json list = nlohmann::json::array();
    std::string next;
    while (rows.step()) {
        if (static_cast<int>(list.size()) == kBrowsePageSize) {
            const auto& last = list.back();
            next = std::to_string(last["__received_ms"].get<std::int64_t>()) + ":" +
                   std::to_string(last["id"].get<std::int64_t>());
            break;
        }
        nlohmann::json record = messageJson(rows, MessageView::ServerFolder);
        record["__received_ms"] = rows.integer(15);
        list.push_back(std::move(record));
    }
    for (auto& record : list) {
        record.erase("__received_ms");
    }
    nlohmann::json reply = {{"messages", std::move(list)}, {"folder", folder.key}};
    if (!next.empty()) {
        reply["next"] = next;
    }
    sendJson(res, 200, reply);
}

void browseMessage(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                   std::int64_t userId) {
    const std::int64_t mailboxId = pathId(req, 1);
    Transaction tx(context.db);
    requireReachable(tx, userId, mailboxId);
    const FolderRef folder = requireFolder(tx, mailboxId, req.get_param_value("folder"));
    const MessageLocation message = requireRef(tx, userId, folder, req.get_param_value("ref"));
    sendJson(res, 200,
             {{"message", messageById(tx, userId, message.id, MessageView::ServerFolder, true)}});
}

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
    const std::string action = textOf(body, "action");
    Transaction tx(context.db);
    const MailboxInfo mailbox = requireReachable(tx, userId, mailboxId);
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

void registerBrowseRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get(R"(/api/native/mailboxes/(\d+)/browse/)", userRoute(context, browseFolders));
    server.Get(R"(/api/native/mailboxes/(\d+)/browse/messages/)",
               userRoute(context, browseMessages));
    server.Get(R"(/api/native/mailboxes/(\d+)/browse/message/)", userRoute(context, browseMessage));
    server.Post(R"(/api/native/mailboxes/(\d+)/browse/action/)", userRoute(context, browseAction));
}

} // namespace tarnwick::service
