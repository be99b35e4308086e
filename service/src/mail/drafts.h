#pragma once

#include "db/database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick::service {

// A draft's id is either a number the service gave it or a text (a UUID) the client made;
// both are kept as text and sent back in their own JSON type.
struct DraftKey {
    std::string text;
    bool numeric = false;
};

// Reads the "id" of a draft body; throws ApiError when there is none usable.
DraftKey draftKeyFromJson(const nlohmann::json& id);

struct DraftRow {
    std::int64_t row;
    std::int64_t version;
    std::optional<std::int64_t> mailboxId;
    std::string recipient, cc, bcc, subject, body, html;
    std::optional<std::int64_t> replyToId;
    std::optional<std::int64_t> sendAt;
    nlohmann::json record;
};

std::optional<DraftRow> findDraft(Transaction& tx, std::int64_t userId, const DraftKey& key);

// The request's "send_at" as milliseconds, nullopt when absent or null; a text that is no
// ISO 8601 time is a 400.
std::optional<std::int64_t> sendAtOf(const nlohmann::json& body);

// Stores an upload. The service keeps a version per draft: an upload must carry the
// version it was based on; an outdated one is refused with 409 and the stored draft under
// "current". An upload replaces the draft's content and drops a schedule it does not carry.
// Repeats change nothing: the stored text uploaded again (based on the stored version or the
// one before) answers with the stored draft, and the text of a draft that was sent, uploaded
// again under its id, answers with that text under the version that was sent, storing
// nothing. Other text under a sent draft's id is kept as a new draft.
nlohmann::json saveDraft(Transaction& tx, std::int64_t userId, const nlohmann::json& body);

// A draft that was sent: the version sent and the message it became in the Sent folder.
struct SentDraft {
    std::int64_t version;
    std::int64_t messageId;
    std::string contentHash;
    std::int64_t sentAt;
};

// Records that the draft in this row was sent as `messageId`; call before deleting it.
void rememberSentDraft(Transaction& tx, std::int64_t draftRow, std::int64_t messageId);

std::optional<SentDraft> findSentDraft(Transaction& tx, std::int64_t userId, const DraftKey& key);

void scheduleDraft(Transaction& tx, std::int64_t draftRow, std::optional<std::int64_t> sendAt);

void deleteDraft(Transaction& tx, std::int64_t draftRow);

// One page of drafts, newest stored first; the cursor is internal and opaque to clients.
nlohmann::json draftPage(Transaction& tx, std::int64_t userId, std::optional<std::int64_t> before,
                         int pageSize);

// Drafts whose scheduled time has come, over all users: (user id, draft row).
std::vector<std::pair<std::int64_t, std::int64_t>> dueDrafts(Transaction& tx, std::int64_t now);

std::optional<DraftRow> draftByRow(Transaction& tx, std::int64_t draftRow);

} // namespace tarnwick::service
