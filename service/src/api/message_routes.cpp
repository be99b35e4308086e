// One message: its full record with "html", read and flag state, moves with undo, snooze.
#include "api/routes.h"

#include "http/api_error.h"
#include "http/json_io.h"
#include "http/route_guard.h"
#include "mail/folder_kind.h"
#include "mail/mailboxes.h"
#include "mail/messages.h"
#include "util/time_util.h"

namespace tarnwick::service {

namespace {

MessageLocation requireMessage(Transaction& tx, std::int64_t userId, std::int64_t id) {
    auto message = findMessage(tx, userId, id);
    if (!message) {
        throw ApiError(404, "Message not found.");
    }
    return *message;
}

void getMessage(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                std::int64_t userId) {
    const std::int64_t id = pathId(req, 1);
    Transaction tx(context.db);
    nlohmann::json message = messageById(tx, userId, id, MessageView::Synchronised, true);
    if (message.is_null()) {
        throw ApiError(404, "Message not found.");
    }
    sendJson(res, 200, {{"message", std::move(message)}});
}

// Read and flag state are the service's own record, so they are kept even for a mailbox the
// service may no longer change at the provider; the reply then says "reconnect".
void setState(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
              std::int64_t userId) {
    const std::int64_t id = pathId(req, 1);
    const nlohmann::json body = requireJsonObject(req);
    const bool hasRead = body.contains("is_read");
    const bool hasFlag = body.contains("flagged");
    if ((!hasRead && !hasFlag) || (hasRead && !body["is_read"].is_boolean()) ||
        (hasFlag && !body["flagged"].is_boolean())) {
        throw ApiError(400, "Send \"is_read\" or \"flagged\" as true or false.");
    }
    Transaction tx(context.db);
    const MessageLocation message = requireMessage(tx, userId, id);
    const MailboxInfo mailbox = requireMailbox(tx, userId, message.mailboxId);
    if (hasRead) {
        tx.run("UPDATE messages SET is_read = ? WHERE row = ?", body["is_read"].get<bool>(),
               message.row);
    }
    if (hasFlag) {
        tx.run("UPDATE messages SET flagged = ? WHERE row = ?", body["flagged"].get<bool>(),
               message.row);
    }
    tx.commit();
    sendJson(res, 200,
             {{"ok", true}, {"provider", mailbox.canModify ? mailbox.provider : "reconnect"}});
}

std::int64_t targetFolder(Transaction& tx, const MessageLocation& message,
                          const std::string& action, const nlohmann::json& body) {
    std::optional<std::int64_t> folder;
    if (action == "archive") {
        folder = folderOfKind(tx, message.mailboxId, folder_kind::archive);
    } else if (action == "delete") {
        folder = folderOfKind(tx, message.mailboxId, folder_kind::trash);
    } else if (action == "inbox") {
        folder = folderOfKind(tx, message.mailboxId, folder_kind::inbox);
    } else if (action == "junk") {
        folder = folderOfKind(tx, message.mailboxId, folder_kind::junk);
    } else if (action == "move") {
        const auto key = body.value("folder", nlohmann::json());
        if (!key.is_string() && !key.is_number_integer()) {
            throw ApiError(400, "Choose the folder to move to.");
        }
        folder = folderByKey(tx, message.mailboxId,
                             key.is_string() ? key.get<std::string>() : key.dump());
    } else {
        throw ApiError(400, "Unknown action. Use archive, delete, move, junk or inbox.");
    }
    if (!folder) {
        throw ApiError(400, "That folder does not exist in this mailbox.");
    }
    return *folder;
}

// A message named by an id it had before it came back into the synchronised set is still
// found: a client repeating a move or an undo whose reply it lost names the old id.
MessageLocation requireMovedMessage(Transaction& tx, std::int64_t userId, std::int64_t id) {
    auto message = findMessageFollowingMoves(tx, userId, id);
    if (!message) {
        throw ApiError(404, "Message not found.");
    }
    return *message;
}

std::int64_t folderRowOf(Transaction& tx, const MessageLocation& message) {
    auto row = tx.query("SELECT folder_row FROM messages WHERE row = ?", message.row);
    row.step();
    return row.integer(0);
}

// A move to the folder the message is already in changes nothing and answers as the move
// that put it there did, so a repeated request has no second effect.
void messageAction(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                   std::int64_t userId) {
    const std::int64_t id = pathId(req, 1);
    const nlohmann::json body = requireJsonObject(req);
    const auto action = body.value("action", nlohmann::json());
    if (!action.is_string()) {
        throw ApiError(400, "Say which \"action\" to take.");
    }
    Transaction tx(context.db);
    const MessageLocation message = requireMovedMessage(tx, userId, id);
    requireModifiable(requireMailbox(tx, userId, message.mailboxId));
    const std::int64_t folder = targetFolder(tx, message, action.get<std::string>(), body);
    const std::int64_t newId =
        folder == folderRowOf(tx, message) ? message.id : moveMessage(tx, userId, message, folder);
    nlohmann::json reply = {{"ok", true}, {"undo", true}, {"id", newId}};
    tx.commit();
    sendJson(res, 200, reply);
}

// Puts a message back where it left the synchronised set from (the inbox unless it was
// sent mail). Coming back, it gets a new id, which the reply's "message" carries. A message
// already back (a repeated undo) stays where it is.
void undoMove(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
              std::int64_t userId) {
    const std::int64_t id = pathId(req, 1);
    Transaction tx(context.db);
    const MessageLocation message = requireMovedMessage(tx, userId, id);
    requireModifiable(requireMailbox(tx, userId, message.mailboxId));
    std::int64_t currentId = message.id;
    if (!isSynchronisedKind(message.kind)) {
        const std::string kind = message.restoreKind == folder_kind::sent
                                     ? std::string(folder_kind::sent)
                                     : std::string(folder_kind::inbox);
        const auto folder = folderOfKind(tx, message.mailboxId, kind);
        if (!folder) {
            throw ApiError(400, "That folder does not exist in this mailbox.");
        }
        currentId = moveMessage(tx, userId, message, *folder);
    }
    nlohmann::json record = messageById(tx, userId, currentId, MessageView::Synchronised, false);
    tx.commit();
    sendJson(res, 200, {{"ok", true}, {"message", std::move(record)}});
}

void snooze(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
            std::int64_t userId) {
    const std::int64_t id = pathId(req, 1);
    const nlohmann::json body = requireJsonObject(req);
    if (!body.contains("until")) {
        throw ApiError(400, "Send \"until\": a time, or null to unsnooze.");
    }
    std::optional<std::int64_t> until;
    if (!body["until"].is_null()) {
        until =
            body["until"].is_string() ? parseIso(body["until"].get<std::string>()) : std::nullopt;
        if (!until) {
            throw ApiError(400, "\"until\" must be an ISO 8601 time such as "
                                "2030-01-31T08:00:00Z.");
        }
    }
    Transaction tx(context.db);
    const MessageLocation message = requireMessage(tx, userId, id);
    tx.run("UPDATE messages SET snoozed_until = ?, snooze_woken = 0 WHERE row = ?", until,
           message.row);
    tx.commit();
    sendJson(
        res, 200,
        {{"ok", true}, {"snoozed_until", until ? nlohmann::json(isoSeconds(*until)) : nullptr}});
}

} // namespace

void registerMessageRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get(R"(/api/native/messages/(\d+)/)", userRoute(context, getMessage));
    server.Post(R"(/api/native/messages/(\d+)/state/)", userRoute(context, setState));
    server.Post(R"(/api/native/messages/(\d+)/action/)", userRoute(context, messageAction));
    server.Post(R"(/api/native/messages/(\d+)/undo/)", userRoute(context, undoMove));
    server.Post(R"(/api/native/messages/(\d+)/snooze/)", userRoute(context, snooze));
}

} // namespace tarnwick::service
