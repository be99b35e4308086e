// Attachment lists with signed download links, and the download itself. The links work
// in a browser without the bearer token, for about ten minutes.
#include "api/routes.h"

#include "api/live_access.h"

#include "http/api_error.h"
#include "http/json_io.h"
#include "http/route_guard.h"
#include "mail/mailboxes.h"
#include "mail/messages.h"
#include "util/text_util.h"
#include "util/time_util.h"

#include <algorithm>
#include <array>

namespace tarnwick::service {

namespace {

// Types a browser may show in place; everything else is offered as a download, so a stored
// HTML or SVG file can never run script under the service's origin.
constexpr std::array<std::string_view, 7> kInlineTypes = {
    "application/pdf", "image/png",  "image/jpeg", "image/gif",
    "image/webp",      "text/plain", "text/csv"};

// Links start with the configured public origin, never with the request's Host header:
// a forged Host would otherwise turn the service's own links into links elsewhere.
nlohmann::json attachmentList(ServiceContext& context, Transaction& tx, std::int64_t messageRow) {
    const std::string& origin = context.settings.publicOrigin;
    const std::int64_t now = nowMs();
    nlohmann::json list = nlohmann::json::array();
    auto rows = tx.query("SELECT row, name, type, size, inline FROM attachments "
                         "WHERE message_row = ? ORDER BY position",
                         messageRow);
    while (rows.step()) {
        const std::string name = rows.text(1);
        list.push_back({{"name", name},
                        {"type", rows.text(2)},
                        {"size", rows.integer(3)},
                        {"inline", rows.boolean(4)},
                        {"url", origin + context.links.path(rows.integer(0), now, name)}});
    }
    return list;
}

void messageAttachments(ServiceContext& context, const httplib::Request& req,
                        httplib::Response& res, std::int64_t userId) {
    const std::int64_t id = pathId(req, 1);
    Transaction tx(context.db);
    const auto message = findMessage(tx, userId, id);
    if (!message) {
        throw ApiError(404, "Message not found.");
    }
    sendJson(res, 200, {{"attachments", attachmentList(context, tx, message->row)}});
}

// A message of a server folder, addressed like every live read by folder id and "ref".
void browseAttachments(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                       std::int64_t userId) {
    const std::int64_t mailboxId = pathId(req, 1);
    Transaction tx(context.db);
    requireReachable(context, tx, userId, mailboxId);
    const FolderRef folder = requireFolder(tx, mailboxId, req.get_param_value("folder"));
    const MessageLocation message = requireRef(tx, userId, folder, req.get_param_value("ref"));
    sendJson(res, 200, {{"attachments", attachmentList(context, tx, message.row)}});
}

void sendPage(httplib::Response& res, int status, const std::string& sentence) {
    res.status = status;
    res.set_content("<!doctype html><meta charset=\"utf-8\"><title>Tarnwick</title><p>" +
                        htmlEscape(sentence) + "</p>",
                    "text/html; charset=utf-8");
}

// The link's own path is the proof of access: a valid signature and a time not yet past.
void download(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
    const std::int64_t row = pathId(req, 1);
    const std::int64_t expires = pathId(req, 2);
    const std::string signature = req.matches[3].str();
    if (!context.links.verify(row, expires, signature, nowMs())) {
        sendPage(res, 403,
                 "This download link has expired or is not valid. Open the attachment from "
                 "Tarnwick again to get a fresh link.");
        return;
    }
    Transaction tx(context.db);
    auto file = tx.query("SELECT a.name, a.type, b.data FROM attachments a "
                         "JOIN blobs b ON b.row = a.blob_row WHERE a.row = ?",
                         row);
    if (!file.step()) {
        sendPage(res, 404, "This attachment no longer exists.");
        return;
    }
    const std::string name = file.text(0);
    const std::string type = file.text(1);
    const bool showInline =
        std::find(kInlineTypes.begin(), kInlineTypes.end(), type) != kInlineTypes.end();
    res.status = 200;
    res.set_content(file.blob(2), showInline ? type : "application/octet-stream");
    res.set_header("Content-Disposition", std::string(showInline ? "inline" : "attachment") +
                                              "; filename*=UTF-8''" + percentEncode(name));
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Content-Security-Policy", "default-src 'none'; sandbox");
    res.set_header("Cache-Control", "private, no-store");
    res.set_header("Referrer-Policy", "no-referrer");
}

} // namespace

void registerAttachmentRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get(R"(/api/native/messages/(\d+)/attachments/)",
               userRoute(context, messageAttachments));
    server.Get(R"(/api/native/mailboxes/(\d+)/browse/attachments/)",
               userRoute(context, browseAttachments));
    server.Get(R"(/download/(\d+)/(\d+)/([0-9a-f]{64})/[^/]*)",
               guarded([&context](const auto& req, auto& res) { download(context, req, res); }));
}

} // namespace tarnwick::service
