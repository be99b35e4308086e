// The user's mailboxes: listing, group and signature, removal, folder lists, discovery,
// and the junk counter.
#include "api/routes.h"

#include "http/api_error.h"
#include "http/json_io.h"
#include "http/route_guard.h"
#include "mail/accounts.h"
#include "mail/mailboxes.h"
#include "util/text_util.h"

#include <array>

namespace tarnwick::service {

namespace {

constexpr std::size_t kMaxGroupLength = 100;
constexpr std::size_t kMaxSignatureLength = 10000;

void listAll(ServiceContext& context, const httplib::Request&, httplib::Response& res,
             std::int64_t userId) {
    Transaction tx(context.db);
    sendJson(res, 200, {{"mailboxes", listMailboxes(tx, userId)}});
}

// This service keeps its own mailboxes only: it has no IMAP or SMTP client, so it says
// so instead of pretending to connect.
void addImapMailbox(ServiceContext&, const httplib::Request& req, httplib::Response&,
                    std::int64_t) {
    requireJsonObject(req);
    throw ApiError(501, "This Tarnwick service cannot connect to other mail servers. "
                        "Only its own mailboxes are available.");
}

std::string boundedText(const nlohmann::json& value, const char* key, std::size_t limit) {
    if (!value.is_string()) {
        throw ApiError(400, std::string("\"") + key + "\" must be text.");
    }
    std::string text = value.get<std::string>();
    if (text.size() > limit) {
        throw ApiError(400, std::string("\"") + key + "\" is too long.");
    }
    return text;
}

void patchMailbox(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                  std::int64_t userId) {
    const std::int64_t mailboxId = pathId(req, 1);
    const nlohmann::json body = requireJsonObject(req);
    if (!body.contains("group") && !body.contains("signature")) {
        throw ApiError(400, "Send a \"group\" or a \"signature\".");
    }
    Transaction tx(context.db);
    requireMailbox(tx, userId, mailboxId);
    if (body.contains("group")) {
        const std::string group = body["group"].is_null()
                                      ? ""
                                      : trim(boundedText(body["group"], "group", kMaxGroupLength));
        tx.run("UPDATE mailboxes SET grp = ? WHERE id = ?", group, mailboxId);
    }
    if (body.contains("signature")) {
        tx.run("UPDATE mailboxes SET signature = ? WHERE id = ?",
               boundedText(body["signature"], "signature", kMaxSignatureLength), mailboxId);
    }
    nlohmann::json mailbox = mailboxJson(tx, userId, mailboxId);
    tx.commit();
    sendJson(res, 200, {{"mailbox", std::move(mailbox)}});
}

void deleteMailbox(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                   std::int64_t userId) {
    const std::int64_t mailboxId = pathId(req, 1);
    Transaction tx(context.db);
    const MailboxInfo mailbox = requireMailbox(tx, userId, mailboxId);
    auto owner = tx.query("SELECT email FROM users WHERE id = ?", userId);
    owner.step();
    if (mailbox.provider == "tarnwick" &&
        asciiLower(mailbox.address) == asciiLower(owner.text(0))) {
        throw ApiError(400, "This is your account's own mailbox. It goes only when the "
                            "account is deleted.");
    }
    tx.run("DELETE FROM mailboxes WHERE id = ?", mailboxId);
    dropUnusedBlobs(tx);
    tx.commit();
    sendJson(res, 200, {{"ok", true}});
}

void folders(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
             std::int64_t userId) {
    const std::int64_t mailboxId = pathId(req, 1);
    Transaction tx(context.db);
    requireModifiable(requireMailbox(tx, userId, mailboxId));
    sendJson(res, 200, {{"folders", listFolders(tx, mailboxId)}});
}

// Recognises the big providers by domain; anything else gets guessed IMAP settings.
void discover(ServiceContext&, const httplib::Request& req, httplib::Response& res, std::int64_t) {
    const std::string email = asciiLower(trim(req.get_param_value("email")));
    if (!looksLikeAddress(email)) {
        throw ApiError(400, "Enter a full email address.");
    }
    const std::string domain = email.substr(email.find('@') + 1);
    static constexpr std::array<std::string_view, 2> google = {"gmail.com", "googlemail.com"};
    static constexpr std::array<std::string_view, 5> microsoft = {
        "outlook.com", "hotmail.com", "live.com", "msn.com", "office365.com"};
    for (std::string_view known : google) {
        if (domain == known) {
            sendJson(res, 200, {{"provider", "google"}, {"oauth", false}});
            return;
        }
    }
    for (std::string_view known : microsoft) {
        if (domain == known) {
            sendJson(res, 200, {{"provider", "microsoft"}, {"oauth", false}});
            return;
        }
    }
    sendJson(res, 200,
             {{"provider", "imap"},
              {"imap_host", "imap." + domain},
              {"imap_port", 993},
              {"smtp_host", "smtp." + domain},
              {"smtp_port", 587},
              {"smtp_ssl", false},
              {"username", email},
              {"guessed", true}});
}

void startOAuth(ServiceContext&, const httplib::Request&, httplib::Response&, std::int64_t) {
    throw ApiError(501, "This Tarnwick service cannot sign in to Google or Microsoft. "
                        "Only its own mailboxes are available.");
}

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

void registerMailboxRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get("/api/native/mailboxes/", userRoute(context, listAll));
    server.Post("/api/native/mailboxes/", userRoute(context, addImapMailbox));
    server.Get("/api/native/mailboxes/discover/", userRoute(context, discover));
    server.Patch(R"(/api/native/mailboxes/(\d+)/)", userRoute(context, patchMailbox));
    server.Delete(R"(/api/native/mailboxes/(\d+)/)", userRoute(context, deleteMailbox));
    server.Get(R"(/api/native/mailboxes/(\d+)/folders/)", userRoute(context, folders));
    server.Post(R"(/api/native/oauth/([A-Za-z0-9_-]+)/start/)", userRoute(context, startOAuth));
    server.Post("/api/native/junk/seen/", userRoute(context, junkSeen));
}

} // namespace tarnwick::service
