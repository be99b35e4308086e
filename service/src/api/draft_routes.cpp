// Storing drafts with versions, and sending a stored draft now or at a later time.
#include "api/routes.h"

#include "http/api_error.h"
#include "http/json_io.h"
#include "http/route_guard.h"
#include "mail/drafts.h"
#include "mail/sending.h"
#include "util/crypto_util.h"
#include "util/time_util.h"

namespace tarnwick::service {

namespace {

// The limit, 26214400 bytes, applies to the decoded total of all attachments in one send, not to
// each file.
constexpr std::size_t kMaxAttachmentBytes = 25 * 1024 * 1024;
constexpr std::size_t kMaxFileNameLength = 255;
// A time this close is not worth a schedule: the message goes now.
constexpr std::int64_t kScheduleSlackMs = 1000;

// Stores the body through saveDraft and commits before replying with the record it returns.
void uploadDraft(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                 std::int64_t userId) {
    const nlohmann::json body = requireJsonObject(req);
    Transaction tx(context.db);
    nlohmann::json draft = saveDraft(tx, userId, body);
    tx.commit();
    sendJson(res, 200, {{"draft", std::move(draft)}});
}

// Keeps a file name a name: no folders, no control characters.
std::string cleanFileName(const std::string& name) {
    std::string clean;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Drops bytes below 0x20, DEL and both slash kinds, so "a/b\c.txt" becomes "abc.txt";
        // bytes of 0x80 and above pass through unchanged.
        if (byte >= 0x20 && byte != 0x7F && c != '/' && c != '\\') {
            clean.push_back(c);
        }
    }
    if (clean.size() > kMaxFileNameLength) {
        clean.resize(kMaxFileNameLength);
    }
    // A name left empty, or left as "." or "..", becomes "attachment"; the cut to 255 bytes
    // happens first.
    return clean.empty() || clean == "." || clean == ".." ? "attachment" : clean;
}

std::vector<NewAttachment> readAttachments(const nlohmann::json& body) {
    std::vector<NewAttachment> files;
    // A missing or null "attachments" means no files; any other non-array value is a 400.
    if (!body.contains("attachments") || body["attachments"].is_null()) {
        return files;
    }
    if (!body["attachments"].is_array()) {
        throw ApiError(400, "\"attachments\" must be a list.");
    }
    std::size_t total = 0;
    for (const auto& item : body["attachments"]) {
        // An item that is not an object yields null for all three fields and so fails the name
        // check below with 400.
        const auto name = item.is_object() ? item.value("name", nlohmann::json()) : nullptr;
        const auto type = item.is_object() ? item.value("type", nlohmann::json()) : nullptr;
        const auto data = item.is_object() ? item.value("data", nlohmann::json()) : nullptr;
        auto bytes = data.is_string() ? base64Decode(data.get<std::string>()) : std::nullopt;
        if (!name.is_string() || !bytes) {
            throw ApiError(400, "An attachment could not be read: each needs a \"name\" and "
                                "its \"data\" in Base64.");
        }
        total += bytes->size();
        // The running total is checked after each file, so the 413 comes as soon as the sum passes
        // the limit, before later items are decoded.
        if (total > kMaxAttachmentBytes) {
            throw ApiError(413, "The attachments are larger than 25 MB together.");
        }
        // A missing, non-string or empty "type" falls back to application/octet-stream.
        const std::string mime = type.is_string() && !type.get<std::string>().empty()
                                     ? type.get<std::string>()
                                     : "application/octet-stream";
        files.push_back({cleanFileName(name.get<std::string>()), mime, std::move(*bytes), false});
    }
    return files;
}

void send(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
          std::int64_t userId) {
    const nlohmann::json body = requireJsonObject(req);
    // Everything taken from the body, attachment decoding included, is checked before the
    // transaction opens, so malformed input fails with 400 or 413 without reading the database.
    const DraftKey key = draftKeyFromJson(body.value("id", nlohmann::json()));
    const auto version = body.value("version", nlohmann::json());
    if (!version.is_number_integer()) {
        throw ApiError(400, "Send the draft's \"version\".");
    }
    const std::optional<std::int64_t> sendAt = sendAtOf(body);
    const std::vector<NewAttachment> files = readAttachments(body);

    Transaction tx(context.db);
    // A repeat of a send whose reply was lost gets the first send's answer.
    if (const auto sent = findSentDraft(tx, userId, key);
        sent && sent->version == version.get<std::int64_t>()) {
        sendJson(res, 200, {{"ok", true}, {"scheduled", false}, {"id", sent->messageId}});
        return;
    }
    const auto draft = findDraft(tx, userId, key);
    if (!draft) {
        throw ApiError(404, "Draft not found. Save it again before sending.");
    }
    // A mismatch is a 409 whose "current" carries the stored draft record, so the client can
    // reload it.
    if (draft->version != version.get<std::int64_t>()) {
        throw ApiError(409,
                       "This draft was changed on another device. Open it again before "
                       "sending.",
                       {{"current", draft->record}});
    }
    // A sendAt of now+5000 ms is scheduled; now+500 ms, a past time or no sendAt takes the
    // send-now path below.
    if (sendAt && *sendAt > nowMs() + kScheduleSlackMs) {
        checkSendable(tx, userId, draft->row);
        scheduleDraft(tx, draft->row, sendAt);
        // The draft's stored attachments are replaced by this request's files, so a scheduled send
        // carries the files from its latest request, or none if that request sent none.
        tx.run("DELETE FROM attachments WHERE draft_row = ?", draft->row);
        insertAttachments(tx, std::nullopt, draft->row, files);
        nlohmann::json scheduled = draftByRow(tx, draft->row)->record;
        tx.commit();
        sendJson(res, 200, {{"ok", true}, {"scheduled", true}, {"draft", std::move(scheduled)}});
        return;
    }
    const SentMessage sent = sendDraftNow(tx, userId, draft->row, files);
    tx.commit();
    sendJson(res, 200, {{"ok", true}, {"scheduled", false}, {"id", sent.id}});
}

} // namespace

void registerDraftRoutes(httplib::Server& server, ServiceContext& context) {
    server.Post("/api/native/drafts/", userRoute(context, uploadDraft));
    server.Post("/api/native/send/", userRoute(context, send));
}

} // namespace tarnwick::service
