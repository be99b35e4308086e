/*
 * Stores each user's drafts by key, with a version that rises on every change, so an upload based
 * on an old version is refused. saveDraft checks the upload through readContent and compares it
 * with the stored draft from findDraft. When no draft exists, it compares the upload with the
 * sent_drafts memory that rememberSentDraft fills after a send, which holds a contentHash under
 * the same user and key. rememberSentDraft must run while the draft row still exists, as it copies
 * from it. draftPage lists drafts newest row first, and dueDrafts lists scheduled drafts that are
 * due.
 */
#include "mail/drafts.h"

#include "http/api_error.h"
#include "mail/mailboxes.h"
#include "mail/messages.h"
#include "util/crypto_util.h"
#include "util/time_util.h"

#include <algorithm>
#include <cctype>

namespace tarnwick::service {

namespace {

// Both reads use these columns, and readDraft reads them by position, so a change of order here
// must be matched there.
constexpr const char* kDraftSelect =
    "SELECT row, draft_key, numeric_id, version, mailbox_id, recipient, cc, bcc, reply_to_id, "
    "subject, body, html, updated_at, send_at FROM drafts ";

DraftRow readDraft(const Statement& row) {
    // Fields are given in DraftRow's order, not column order: reply_to_id (column 8) comes after
    // html.
    DraftRow draft{row.integer(0),
                   row.integer(3),
                   row.optionalInteger(4),
                   row.text(5),
                   row.text(6),
                   row.text(7),
                   row.text(9),
                   row.text(10),
                   row.text(11),
                   row.optionalInteger(8),
                   row.optionalInteger(13),
                   nlohmann::json::object()};
    nlohmann::json& record = draft.record;
    // numeric_id restores the id's JSON type: a numeric key "42" comes back as 42, any other key
    // as its text.
    if (row.boolean(2)) {
        record["id"] = std::stoll(row.text(1));
    } else {
        record["id"] = row.text(1);
    }
    record["version"] = draft.version;
    record["mailbox_id"] = draft.mailboxId ? nlohmann::json(*draft.mailboxId) : nullptr;
    record["recipient"] = draft.recipient;
    record["cc"] = draft.cc;
    record["bcc"] = draft.bcc;
    record["reply_to_id"] = draft.replyToId ? nlohmann::json(*draft.replyToId) : nullptr;
    record["subject"] = draft.subject;
    record["body"] = draft.body;
    record["html"] = draft.html;
    record["updated_at"] = isoMillis(row.integer(12));
    // send_at appears only on a scheduled draft, to the second, while updated_at keeps
    // milliseconds.
    if (draft.sendAt) {
        record["send_at"] = isoSeconds(*draft.sendAt);
    }
    return draft;
}

std::string optionalText(const nlohmann::json& body, const char* key) {
    // An absent or null field reads as empty text; any other non-text, such as 5, is refused with
    // a 400 that names the field.
    if (!body.contains(key) || body[key].is_null()) {
        return {};
    }
    if (!body[key].is_string()) {
        throw ApiError(400, std::string("\"") + key + "\" must be text.");
    }
    return body[key].get<std::string>();
}

std::optional<std::int64_t> optionalId(const nlohmann::json& body, const char* key) {
    if (!body.contains(key) || body[key].is_null()) {
        return std::nullopt;
    }
    // A number written with a fraction, such as 3.0, is not an integer to nlohmann::json and is
    // refused.
    if (!body[key].is_number_integer()) {
        throw ApiError(400, std::string("\"") + key + "\" must be a whole number.");
    }
    return body[key].get<std::int64_t>();
}

} // namespace

std::optional<std::int64_t> sendAtOf(const nlohmann::json& body) {
    std::optional<std::int64_t> sendAt;
    if (body.contains("send_at") && !body["send_at"].is_null()) {
        // A number and an unparsable text both end in the same 400.
        sendAt = body["send_at"].is_string() ? parseIso(body["send_at"].get<std::string>())
                                             : std::nullopt;
        if (!sendAt) {
            throw ApiError(400, "\"send_at\" must be an ISO 8601 time such as "
                                "2030-01-31T08:00:00Z.");
        }
    }
    return sendAt;
}

DraftKey draftKeyFromJson(const nlohmann::json& id) {
    // Zero and negative numbers fall through to the error. A positive number keeps its decimal
    // text as key, so 42 and "42" name one draft, though only the number is marked numeric.
    if (id.is_number_integer() && id.get<std::int64_t>() > 0) {
        return {std::to_string(id.get<std::int64_t>()), true};
    }
    if (id.is_string()) {
        const std::string text = id.get<std::string>();
        const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        });
        // 1 to 64 letters, digits, '-' or '_', which a 36-character UUID fits.
        if (!text.empty() && text.size() <= 64 && plain) {
            return {text, false};
        }
    }
    throw ApiError(400, "A draft needs an id: a positive number or a UUID text.");
}

std::optional<DraftRow> findDraft(Transaction& tx, std::int64_t userId, const DraftKey& key) {
    // Scoped to the user, unlike draftByRow.
    auto row = tx.query(std::string(kDraftSelect) + "WHERE user_id = ? AND draft_key = ?", userId,
                        key.text);
    if (!row.step()) {
        return std::nullopt;
    }
    return readDraft(row);
}

std::optional<DraftRow> draftByRow(Transaction& tx, std::int64_t draftRow) {
    auto row = tx.query(std::string(kDraftSelect) + "WHERE row = ?", draftRow);
    if (!row.step()) {
        return std::nullopt;
    }
    return readDraft(row);
}

namespace {

// What an upload asks to store, read and checked like the stored drafts.
struct DraftContent {
    std::optional<std::int64_t> mailboxId;
    std::string recipient, cc, bcc, subject, body, html;
    std::optional<std::int64_t> replyToId;
    std::optional<std::int64_t> sendAt;

    // Compares every field, sendAt included, so in saveDraft a change of schedule alone counts as
    // a change.
    bool operator==(const DraftContent&) const = default;
};

DraftContent contentOf(const DraftRow& draft) {
    return {draft.mailboxId, draft.recipient, draft.cc,        draft.bcc,   draft.subject,
            draft.body,      draft.html,      draft.replyToId, draft.sendAt};
}

DraftContent readContent(Transaction& tx, std::int64_t userId, const nlohmann::json& body) {
    DraftContent content;
    // A mailbox or replied-to message that is not this user's is not kept.
    content.mailboxId = optionalId(body, "mailbox_id");
    // Ids are checked first, then send_at, then the texts; the first bad field ends the upload
    // with 400.
    if (content.mailboxId && !findMailbox(tx, userId, *content.mailboxId)) {
        content.mailboxId.reset();
    }
    content.replyToId = optionalId(body, "reply_to_id");
    if (content.replyToId && !findMessage(tx, userId, *content.replyToId)) {
        content.replyToId.reset();
    }
    content.sendAt = sendAtOf(body);
    content.recipient = optionalText(body, "recipient");
    content.cc = optionalText(body, "cc");
    content.bcc = optionalText(body, "bcc");
    content.subject = optionalText(body, "subject");
    content.body = optionalText(body, "body");
    content.html = optionalText(body, "html");
    return content;
}

// A digest of what a draft says and to whom; the time it is scheduled for is left out, as
// it is not part of the message sent.
std::string contentHash(const DraftContent& content) {
    const auto optional = [](const std::optional<std::int64_t>& value) {
        return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    };
    const nlohmann::json parts = {
        optional(content.mailboxId), content.recipient, content.cc,   content.bcc,
        optional(content.replyToId), content.subject,   content.body, content.html};
    // The replace handler keeps invalid UTF-8 from throwing, and the compact dump turns equal
    // content into equal text. So the hash of a stored draft matches the hash of a new upload with
    // the same fields.
    return sha256(parts.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The reply to an upload of a draft that was sent: the uploaded text under the version
// that was sent, stored nowhere, so the draft leaves the client's list at its next sync.
nlohmann::json sentDraftRecord(const DraftKey& key, const DraftContent& content,
                               const SentDraft& sent) {
    const auto optional = [](const std::optional<std::int64_t>& value) {
        return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    };
    // The id keeps its JSON type as in readDraft; there is no send_at, and updated_at is the time
    // of the send.
    return {{"id", key.numeric ? nlohmann::json(std::stoll(key.text)) : nlohmann::json(key.text)},
            {"version", sent.version},
            {"mailbox_id", optional(content.mailboxId)},
            {"recipient", content.recipient},
            {"cc", content.cc},
            {"bcc", content.bcc},
            {"reply_to_id", optional(content.replyToId)},
            {"subject", content.subject},
            {"body", content.body},
            {"html", content.html},
            {"updated_at", isoMillis(sent.sentAt)}};
}

// Sent drafts are remembered for clients that repeat a send or an upload whose reply they
// lost, which happens within minutes; older ones are forgotten.
constexpr std::int64_t kSentDraftMemoryMs = 7LL * 24 * 3600 * 1000;

} // namespace

nlohmann::json saveDraft(Transaction& tx, std::int64_t userId, const nlohmann::json& body) {
    if (!body.contains("id")) {
        throw ApiError(400, "A draft needs an id: a positive number or a UUID text.");
    }
    const DraftKey key = draftKeyFromJson(body["id"]);
    // A missing or null version reads as 0.
    std::int64_t version = 0;
    if (body.contains("version") && !body["version"].is_null()) {
        if (!body["version"].is_number_integer()) {
            throw ApiError(400, "\"version\" must be a whole number.");
        }
        version = body["version"].get<std::int64_t>();
    }
    // The upload is validated before any lookup, so a bad field gives 400 even where a conflict
    // would follow.
    const DraftContent content = readContent(tx, userId, body);
    const auto existing = findDraft(tx, userId, key);
    if (!existing) {
        // A sent draft is finished: a late or repeated upload of its text must not bring it
        // back, nor let a repeated send send it twice. Other text is the user's and is kept,
        // as a new draft under this id.
        if (const auto sent = findSentDraft(tx, userId, key)) {
            // The hash leaves out send_at, so a repeat that only changes the schedule still
            // returns the sent record.
            if (sent->contentHash == contentHash(content)) {
                return sentDraftRecord(key, content, *sent);
            }
            // Different text drops the memory, and the key starts over as a new draft at version
            // 1.
            tx.run("DELETE FROM sent_drafts WHERE user_id = ? AND draft_key = ?", userId, key.text);
        }
    }
    // The same text again, based on the stored version or on the one before it (a repeat
    // of the upload that made the stored one), changes nothing.
    if (existing && contentOf(*existing) == content &&
        (existing->version == version || existing->version == version + 1)) {
        // With stored version 3, the same text at version 3 or 2 returns the stored record
        // unchanged; new text at version 2 gets 409 below.
        return existing->record;
    }
    // The 409 carries the stored record under "current".
    if (existing && existing->version != version) {
        throw ApiError(409, "This draft was changed on another device.",
                       {{"current", existing->record}});
    }
    // A new draft starts at 1, whatever version was sent.
    const std::int64_t newVersion = existing ? existing->version + 1 : 1;
    const DraftContent& c = content;
    if (existing) {
        tx.run("UPDATE drafts SET version = ?, mailbox_id = ?, recipient = ?, cc = ?, bcc = ?, "
               "reply_to_id = ?, subject = ?, body = ?, html = ?, updated_at = ?, send_at = ? "
               "WHERE row = ?",
               newVersion, c.mailboxId, c.recipient, c.cc, c.bcc, c.replyToId, c.subject, c.body,
               c.html, nowMs(), c.sendAt, existing->row);
        // Files travel with "send/"; an upload is only text, and starts the draft afresh.
        tx.run("DELETE FROM attachments WHERE draft_row = ?", existing->row);
    } else {
        tx.run("INSERT INTO drafts (user_id, draft_key, numeric_id, version, mailbox_id, "
               "recipient, cc, bcc, reply_to_id, subject, body, html, updated_at, send_at) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               userId, key.text, key.numeric, newVersion, c.mailboxId, c.recipient, c.cc, c.bcc,
               c.replyToId, c.subject, c.body, c.html, nowMs(), c.sendAt);
        // E.g. saving id 57 raises next_draft_id to at least 58.
        if (key.numeric) {
            // Keep the service's own numbering above every numeric id in use.
            tx.run("UPDATE users SET next_draft_id = MAX(next_draft_id, ? + 1) WHERE id = ?",
                   std::stoll(key.text), userId);
        }
    }
    // Re-read so the reply shows the stored version and time.
    return findDraft(tx, userId, key)->record;
}

void rememberSentDraft(Transaction& tx, std::int64_t draftRow, std::int64_t messageId) {
    const std::int64_t now = nowMs();
    const auto draft = draftByRow(tx, draftRow);
    // A row that no longer exists records nothing.
    if (!draft) {
        return;
    }
    // At each send, only this user's memories older than seven days are pruned.
    tx.run("DELETE FROM sent_drafts WHERE user_id = (SELECT user_id FROM drafts WHERE row = ?) "
           "AND sent_at < ?",
           draftRow, now - kSentDraftMemoryMs);
    // INSERT OR REPLACE copies user, key and version from the draft row and replaces any row it
    // conflicts with. The message id is bound at 1 here and the rest one by one below.
    auto insert = tx.query("INSERT OR REPLACE INTO sent_drafts (user_id, draft_key, version, "
                           "message_id, content_hash, sent_at) "
                           "SELECT user_id, draft_key, version, ?, ?, ? FROM drafts WHERE row = ?",
                           messageId);
    // The hash covers the draft's stored content, the same digest saveDraft compares uploads with.
    insert.bindBlob(2, contentHash(contentOf(*draft)));
    insert.bind(3, now);
    insert.bind(4, draftRow);
    insert.run();
}

std::optional<SentDraft> findSentDraft(Transaction& tx, std::int64_t userId, const DraftKey& key) {
    auto row = tx.query("SELECT version, message_id, content_hash, sent_at FROM sent_drafts "
                        "WHERE user_id = ? AND draft_key = ?",
                        userId, key.text);
    if (!row.step()) {
        return std::nullopt;
    }
    return SentDraft{row.integer(0), row.integer(1), row.blob(2), row.integer(3)};
}

void scheduleDraft(Transaction& tx, std::int64_t draftRow, std::optional<std::int64_t> sendAt) {
    // An empty sendAt clears the schedule. The version is left as it is, so an upload based on it
    // still matches.
    tx.run("UPDATE drafts SET send_at = ?, updated_at = ? WHERE row = ?", sendAt, nowMs(),
           draftRow);
}

void deleteDraft(Transaction& tx, std::int64_t draftRow) {
    tx.run("DELETE FROM drafts WHERE row = ?", draftRow);
}

nlohmann::json draftPage(Transaction& tx, std::int64_t userId, std::optional<std::int64_t> before,
                         int pageSize) {
    nlohmann::json list = nlohmann::json::array();
    std::int64_t lastRow = 0;
    int count = 0;
    bool more = false;
    // One row beyond the page is fetched only to learn whether more exist.
    auto rows =
        tx.query(std::string(kDraftSelect) + "WHERE user_id = ?1 AND (?2 IS NULL OR row < ?2) "
                                             "ORDER BY row DESC LIMIT ?3",
                 userId, before, pageSize + 1);
    while (rows.step()) {
        if (count == pageSize) {
            more = true;
            break;
        }
        DraftRow draft = readDraft(rows);
        lastRow = draft.row;
        list.push_back(std::move(draft.record));
        ++count;
    }
    // next_before is the last returned row, used as before in the next call. With pageSize 2 and
    // rows 9, 7 and 4, the first page gives 9 and 7 with next_before 7, and the second gives 4
    // with null.
    return {{"drafts", std::move(list)}, {"next_before", more ? nlohmann::json(lastRow) : nullptr}};
}

std::vector<std::pair<std::int64_t, std::int64_t>> dueDrafts(Transaction& tx, std::int64_t now) {
    std::vector<std::pair<std::int64_t, std::int64_t>> due;
    // Pairs of user id and draft row, earliest send_at first; a draft due exactly at now is
    // included.
    auto rows = tx.query("SELECT user_id, row FROM drafts WHERE send_at IS NOT NULL AND "
                         "send_at <= ? ORDER BY send_at",
                         now);
    while (rows.step()) {
        due.emplace_back(rows.integer(0), rows.integer(1));
    }
    return due;
}

} // namespace tarnwick::service
