/*
 * Checks that gate live access to a mailbox's server folders. requireReachable and
 * unreachableMailboxes both look first for a fault that context.faults holds for the mailbox, then
 * for the mailbox's stored last error. requireFolder turns a folder key or kind alias into a
 * folder row and key, and requireRef then checks that a message ref lies inside that folder. Each
 * failure is thrown as an ApiError.
 */
#include "api/live_access.h"

#include "http/api_error.h"
#include "testing/fault_injector.h"

#include <charconv>

namespace tarnwick::service {

namespace {

constexpr const char* kErrorKey = "error";

// Accepts only text that is wholly a base-10 integer within int64: "", "12x" and out-of-range
// numbers all give nullopt.
std::optional<std::int64_t> parseRef(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string lastErrorSentence(const MailboxInfo& mailbox) {
    return mailbox.address + " could not be reached: " + mailbox.lastError;
}

} // namespace

MailboxInfo requireReachable(ServiceContext& context, Transaction& tx, std::int64_t userId,
                             std::int64_t mailboxId) {
    MailboxInfo mailbox = requireMailbox(tx, userId, mailboxId);
    // A fault takes precedence over a stored error: its status is used as is, its "error" member
    // becomes the message, and the rest of its body goes out as extra fields.
    if (const auto fault = context.faults.mailboxFault(mailbox.id)) {
        nlohmann::json extra = fault->body;
        const std::string sentence = extra.value(kErrorKey, std::string());
        extra.erase(kErrorKey);
        throw ApiError(fault->status, sentence, std::move(extra));
    }
    if (!mailbox.lastError.empty()) {
        // A non-empty lastError gives a 502 whose text is the address, "could not be reached:" and
        // that error.
        throw ApiError(502, lastErrorSentence(mailbox));
    }
    return mailbox;
}

std::vector<SkippedMailbox> unreachableMailboxes(ServiceContext& context, Transaction& tx,
                                                 std::int64_t userId) {
    std::vector<SkippedMailbox> skipped;
    auto rows =
        tx.query("SELECT id FROM mailboxes WHERE user_id = ? ORDER BY position, id", userId);
    while (rows.step()) {
        const MailboxInfo mailbox = requireMailbox(tx, userId, rows.integer(0));
        if (const auto fault = context.faults.mailboxFault(mailbox.id)) {
            skipped.push_back({mailbox.id, mailbox.address, fault->body.value(kErrorKey, "")});
        } else if (!mailbox.lastError.empty()) {
            skipped.push_back({mailbox.id, mailbox.address, lastErrorSentence(mailbox)});
        }
    }
    return skipped;
}

FolderRef requireFolder(Transaction& tx, std::int64_t mailboxId, const std::string& name) {
    std::string key = name;
    // An alias resolves to the first folder of its kind by position; if the mailbox has none, the
    // alias text itself is looked up as a key.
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

} // namespace tarnwick::service
