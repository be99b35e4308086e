// Joining mailboxes to the account and changing them: discovery of an address, the
// provider sign-in's start, IMAP mailboxes with their settings, a mailbox's label, group
// and signature, and its removal.
#include "api/routes.h"

#include "auth/sealing_key.h"
#include "http/api_error.h"
#include "http/json_io.h"
#include "http/route_guard.h"
#include "mail/accounts.h"
#include "mail/imap_mailboxes.h"
#include "mail/mailbox_discovery.h"
#include "mail/mailbox_keys.h"
#include "mail/mailbox_limits.h"
#include "mail/mailboxes.h"
#include "mail/oauth_consent.h"
#include "util/text_util.h"
#include "util/time_util.h"
#include "web/consent_page.h"

#include <openssl/crypto.h>

namespace tarnwick::service {

namespace {

namespace key = mailbox_key;

// Only the exact value "1" offers the Google sign-in; any other value, or none, leaves it out.
// When discoverMailbox gives no reply, the address is answered as incomplete with 400.
void discover(ServiceContext&, const httplib::Request& req, httplib::Response& res, std::int64_t) {
    const GoogleSignIn google =
        req.get_param_value("google") == "1" ? GoogleSignIn::Offered : GoogleSignIn::NotOffered;
    const auto reply = discoverMailbox(req.get_param_value("email"), google);
    if (!reply) {
        throw ApiError(400, "Enter a full email address.");
    }
    sendJson(res, 200, *reply);
}

void startOAuth(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                std::int64_t userId) {
    // The provider's name is the path's first capture, the ([A-Za-z0-9_-]+) part of the route, and
    // a name it does not know gets 404.
    const OAuthProvider* provider = findOAuthProvider(req.matches[1].str());
    if (provider == nullptr) {
        throw ApiError(404, "This sign-in is not available.");
    }
    // Trimmed before the check, so blanks around the hint do not count against
    // kMaxMailboxAddressLength.
    const std::string hint = trim(req.get_param_value(key::loginHint));
    if (hint.size() > kMaxMailboxAddressLength) {
        throw ApiError(400, "\"login_hint\" is too long.");
    }
    // The consent's start is committed before the reply, and the returned state goes into a link
    // built on the configured public origin.
    Transaction tx(context.db);
    const std::string state = startConsent(tx, userId, *provider, hint, nowMs());
    tx.commit();
    sendJson(res, 200, {{key::url, context.settings.publicOrigin + consentPageUrl(state)}});
}

// The key is read outside the database's lock: it is a file of its own.
std::string sealingKeyFor(ServiceContext& context) {
    // The lookup has its own scope, so its transaction has ended before the key file is read.
    std::optional<std::string> file;
    {
        Transaction tx(context.db);
        file = databaseFile(tx);
    }
    const char* refusal = "This Tarnwick service cannot store passwords safely right now. Try "
                          "again later.";
    // With no database file, or with a key that cannot be loaded or created, the client gets the
    // same 503 sentence.
    if (!file) {
        throw ApiError(503, refusal);
    }
    try {
        return loadOrCreateSealingKey(sealingKeyPath(*file));
    } catch (const SealingKeyError&) {
        throw ApiError(503, refusal);
    }
}

void addImapMailbox(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                    std::int64_t userId) {
    const ImapSettings settings = readImapSettings(requireJsonObject(req));
    // Fetched before this transaction opens, because sealingKeyFor opens and closes one of its
    // own.
    std::string sealingKey = sealingKeyFor(context);
    Transaction tx(context.db);
    const std::int64_t mailboxId = joinImapMailbox(tx, userId, settings, sealingKey);
    // Overwrites the key's bytes as soon as joinImapMailbox has used it.
    OPENSSL_cleanse(sealingKey.data(), sealingKey.size());
    nlohmann::json mailbox = mailboxJson(tx, userId, mailboxId);
    tx.commit();
    sendJson(res, 200, {{key::mailbox, std::move(mailbox)}});
}

// The limit is in bytes of the UTF-8 text, not in characters; a number, null or object gets 400.
std::string boundedText(const nlohmann::json& value, const char* name, std::size_t limit) {
    if (!value.is_string()) {
        throw ApiError(400, std::string("\"") + name + "\" must be text.");
    }
    std::string text = value.get<std::string>();
    if (text.size() > limit) {
        throw ApiError(400, std::string("\"") + name + "\" is too long.");
    }
    return text;
}

// Null and "" both clear a label or a group.
std::string trimmedOrEmpty(const nlohmann::json& value, const char* name, std::size_t limit) {
    // The length is checked before trimming, so blanks around the text still count against the
    // limit.
    return value.is_null() ? std::string() : trim(boundedText(value, name, limit));
}

void patchMailbox(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                  std::int64_t userId) {
    const std::int64_t mailboxId = pathId(req, 1);
    const nlohmann::json body = requireJsonObject(req);
    // Refused before any other key is looked at, even when the body also carries valid changes.
    if (body.contains(key::canModify)) {
        throw ApiError(400, "Full access is given on the provider's consent page. Reconnect "
                            "the mailbox to allow changes.");
    }
    // At least one of the three keys is needed; each key present updates only its own column.
    if (!body.contains(key::label) && !body.contains(key::group) &&
        !body.contains(key::signature)) {
        throw ApiError(400, "Send a \"label\", a \"group\" or a \"signature\".");
    }
    Transaction tx(context.db);
    // Checks that the mailbox belongs to this user; the UPDATEs below filter only by id.
    requireMailbox(tx, userId, mailboxId);
    if (body.contains(key::label)) {
        tx.run("UPDATE mailboxes SET label = ? WHERE id = ?",
               trimmedOrEmpty(body[key::label], key::label, kMaxMailboxLabelLength), mailboxId);
    }
    if (body.contains(key::group)) {
        tx.run("UPDATE mailboxes SET grp = ? WHERE id = ?",
               trimmedOrEmpty(body[key::group], key::group, kMaxMailboxGroupLength), mailboxId);
    }
    // Unlike the label and group, the signature is stored untrimmed, and null is refused rather
    // than clearing it.
    if (body.contains(key::signature)) {
        tx.run("UPDATE mailboxes SET signature = ? WHERE id = ?",
               boundedText(body[key::signature], key::signature, kMaxSignatureLength), mailboxId);
    }
    nlohmann::json mailbox = mailboxJson(tx, userId, mailboxId);
    tx.commit();
    sendJson(res, 200, {{key::mailbox, std::move(mailbox)}});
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
    // Its mail, folders, rules, settings and pending sign-ins go with it.
    tx.run("DELETE FROM mailboxes WHERE id = ?", mailboxId);
    // Run after the delete, so blobs that only the removed mail pointed to are dropped in the same
    // transaction.
    dropUnusedBlobs(tx);
    tx.commit();
    sendJson(res, 200, {{"ok", true}});
}

} // namespace

void registerAccountRoutes(httplib::Server& server, ServiceContext& context) {
    // Each handler is wrapped by userRoute, which supplies the signed-in user's id. The PATCH and
    // DELETE routes share a pattern and differ only by method; their (\d+) is what pathId(req, 1)
    // reads.
    server.Get("/api/native/mailboxes/discover/", userRoute(context, discover));
    server.Post("/api/native/mailboxes/", userRoute(context, addImapMailbox));
    server.Patch(R"(/api/native/mailboxes/(\d+)/)", userRoute(context, patchMailbox));
    server.Delete(R"(/api/native/mailboxes/(\d+)/)", userRoute(context, deleteMailbox));
    server.Post(R"(/api/native/oauth/([A-Za-z0-9_-]+)/start/)", userRoute(context, startOAuth));
}

} // namespace tarnwick::service
