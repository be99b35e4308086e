#pragma once

#include "db/database.h"
#include "http/json_text.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::service {

struct NewAttachment {
    std::string name;
    std::string type;
    std::string data;
    bool isInline = false;
};

struct NewMessage {
    std::int64_t mailboxId = 0;
    std::int64_t folderRow = 0;
    std::string kind; // the folder's kind, see folder_kind.h
    std::string thread;
    std::string subject;
    std::string sender;
    std::string recipients;
    std::string cc;
    std::string body;
    std::string html;
    std::int64_t receivedAt = 0;
    bool isRead = false;
    bool flagged = false;
    bool junkSeen = false;
    std::optional<std::int64_t> snoozedUntil;
    std::vector<NewAttachment> attachments;
};

struct StoredMessage {
    std::int64_t row;
    std::int64_t id;
};

// How a message is shown: the synchronised lists send the folder's kind as "folder"; views
// of server folders and search also send where it lies ("folder_id" or, for search, the
// folder id itself as "folder"), its "folder_name" and a "ref" to act on it there.
enum class MessageView { Synchronised, Archive, ServerFolder, SearchResult };

// The SELECT list and joins that messageJson reads; append a WHERE clause.
extern const char* const kMessageSelect;
// Columns of kMessageSelect that paging reads: the id and the arrival time in milliseconds.
inline constexpr int kMessageSelectId = 0;
inline constexpr int kMessageSelectReceivedAt = 15;

nlohmann::json messageJson(const Statement& row, MessageView view, bool withHtml = false);
// The same message written straight into a reply's text, for pages of many messages.
void writeMessageJson(JsonText& out, const Statement& row, MessageView view);

// Hands out `count` fresh ids from the user's sequence and returns the first.
std::int64_t allocateMessageIds(Transaction& tx, std::int64_t userId, std::int64_t count = 1);

// Stores a message with a fresh id. Marks the transaction when the message enters the
// synchronised set, so waiting clients wake.
StoredMessage insertMessage(Transaction& tx, std::int64_t userId, const NewMessage& message);

// Stores a message under an id already allocated (the demo generator allocates in bulk).
StoredMessage insertMessageWithId(Transaction& tx, std::int64_t userId, std::int64_t id,
                                  const NewMessage& message);

void insertAttachments(Transaction& tx, std::optional<std::int64_t> messageRow,
                       std::optional<std::int64_t> draftRow,
                       const std::vector<NewAttachment>& attachments);

// Finds a message of this user by its id; another user's id is not found.
struct MessageLocation {
    std::int64_t row;
    std::int64_t id;
    std::int64_t mailboxId;
    std::string kind;
    std::optional<std::string> restoreKind;
};
std::optional<MessageLocation> findMessage(Transaction& tx, std::int64_t userId, std::int64_t id);

// Like findMessage, and when the id is gone because the message came back into the
// synchronised set under a new id, finds it under that id: a client that repeats a request
// whose reply it lost still names the old one.
std::optional<MessageLocation> findMessageFollowingMoves(Transaction& tx, std::int64_t userId,
                                                         std::int64_t id);

// Moves a message to a folder of its mailbox and returns its id afterwards: a message that
// comes (back) into the synchronised set gets a new id above every id of the user, because
// clients only ask for ids above the newest they hold.
std::int64_t moveMessage(Transaction& tx, std::int64_t userId, const MessageLocation& message,
                         std::int64_t folderRow);

// The folder row of a mailbox's folder of the given kind (inbox, archive, ...).
std::optional<std::int64_t> folderOfKind(Transaction& tx, std::int64_t mailboxId,
                                         std::string_view kind);

nlohmann::json messageById(Transaction& tx, std::int64_t userId, std::int64_t id, MessageView view,
                           bool withHtml);

} // namespace tarnwick::service
