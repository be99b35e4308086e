/*
 * Registers loopback-only POST routes under /__test__/ that tests use to drive the service. They
 * deliver mail to an address, join a mailbox to a user, queue path faults, make a mailbox fail,
 * move the clock forward and clear faults. Every handler is wrapped by loopbackOnly, which refuses
 * any remote address that is not loopback and then runs the handler through guarded. Handlers read
 * a JSON object body with text() for string keys, and those that write to the database commit
 * their own Transaction.
 */
#include "testing/test_routes.h"

#include "http/api_error.h"
#include "http/json_io.h"
#include "http/route_guard.h"
#include "mail/accounts.h"
#include "mail/delivery.h"
#include "mail/mailboxes.h"
#include "testing/fault_injector.h"
#include "util/crypto_util.h"
#include "util/time_util.h"

namespace tarnwick::service {

namespace {

bool isLoopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" ||
           address.rfind("::ffff:127.", 0) == 0;
}

httplib::Server::Handler loopbackOnly(PlainHandler handler) {
    return guarded([handler = std::move(handler)](const auto& req, auto& res) {
        if (!isLoopback(req.remote_addr)) {
            throw ApiError(403, "Test controls answer only requests from this computer.");
        }
        handler(req, res);
    });
}

// A missing key or null gives an empty string unless the key is required. A value of any other
// non-string type is always a 400.
std::string text(const nlohmann::json& body, const char* key, bool required = false) {
    const auto value = body.value(key, nlohmann::json());
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (required || !value.is_null()) {
        throw ApiError(400, std::string("\"") + key + "\" must be text.");
    }
    return {};
}

// Each item must be an object whose data is a string that base64Decode accepts. name and type are
// required strings, and inline defaults to false.
std::vector<NewAttachment> attachments(const nlohmann::json& body) {
    std::vector<NewAttachment> files;
    for (const auto& item : body.value("attachments", nlohmann::json::array())) {
        auto data = item.is_object() && item.value("data", nlohmann::json()).is_string()
                        ? base64Decode(item["data"].get<std::string>())
                        : std::nullopt;
        if (!data) {
            throw ApiError(400, "Each attachment needs \"name\", \"type\" and Base64 \"data\".");
        }
        files.push_back({text(item, "name", true), text(item, "type", true), std::move(*data),
                         item.value("inline", false)});
    }
    return files;
}

void deliver(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
    const nlohmann::json body = requireJsonObject(req);
    const std::string to = text(body, "to", true);
    IncomingMail mail;
    mail.sender = text(body, "sender", true);
    // recipients defaults to the address the mail is delivered to.
    mail.recipients = body.contains("recipients") ? text(body, "recipients") : to;
    mail.cc = text(body, "cc");
    mail.subject = text(body, "subject");
    mail.body = text(body, "body");
    mail.html = text(body, "html");
    mail.thread = text(body, "thread");
    if (body.contains("received_at")) {
        const auto at = parseIso(text(body, "received_at"));
        if (!at) {
            throw ApiError(400, "\"received_at\" must be an ISO 8601 time.");
        }
        mail.receivedAt = *at;
    }
    mail.attachments = attachments(body);
    const std::string folder = body.contains("folder") ? text(body, "folder") : "inbox";

    Transaction tx(context.db);
    nlohmann::json ids = nlohmann::json::array();
    // The address match ignores case and may find several mailboxes. Each one gets a copy, ids
    // lists their ids in mailbox id order, and id is the first of them.
    auto mailboxes = tx.query("SELECT id FROM mailboxes WHERE address = ? COLLATE NOCASE "
                              "ORDER BY id",
                              to);
    std::vector<std::int64_t> targets;
    while (mailboxes.step()) {
        targets.push_back(mailboxes.integer(0));
    }
    if (targets.empty()) {
        throw ApiError(404, "No mailbox of this service has the address " + to + ".");
    }
    for (std::int64_t mailboxId : targets) {
        // Files the copy into the folder named in the body, or into inbox when none is given.
        ids.push_back(deliverToMailbox(tx, mailboxId, folder, mail).id);
    }
    tx.commit();
    sendJson(res, 200, {{"id", ids.front()}, {"ids", ids}});
}

// Joins another mailbox to an account, as connecting one from another device would.
void addMailbox(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
    const nlohmann::json body = requireJsonObject(req);
    const std::string user = text(body, "user", true);
    NewMailbox mailbox;
    mailbox.address = text(body, "address", true);
    // provider defaults to "imap".
    mailbox.provider = body.contains("provider") ? text(body, "provider") : "imap";
    mailbox.label = text(body, "label");
    Transaction tx(context.db);
    const auto owner = findUserByEmail(tx, user);
    if (!owner) {
        throw ApiError(404, "No account of this service has the address " + user + ".");
    }
    const std::int64_t id = createMailbox(tx, owner->id, mailbox);
    tx.commit();
    sendJson(res, 200, {{"id", id}});
}

// A fault's path: relative to /api/native/ ("messages/") or the full path
// ("/api/native/messages/"); other paths have no faults.
std::string apiPathPrefix(const std::string& path) {
    constexpr std::string_view api = "/api/native/";
    // Example: "messages/" becomes "/api/native/messages/" and a full path under /api/native/ is
    // kept as it is. "/other" and "" are a 400.
    if (path.rfind(api, 0) == 0) {
        return path;
    }
    if (path.empty() || path.front() == '/') {
        throw ApiError(400, "\"path\" must be a path under /api/native/, such as "
                            "\"messages/\" or \"/api/native/messages/\".");
    }
    return std::string(api) + path;
}

// "close": false, true or "before" (drop before handling), "after" (handle, then drop).
DropPoint dropPoint(const nlohmann::json& close) {
    // Any value other than false, true, "before" or "after" is refused.
    if (close == false) {
        return DropPoint::None;
    }
    if (close == true || close == "before") {
        return DropPoint::BeforeHandling;
    }
    if (close == "after") {
        return DropPoint::AfterHandling;
    }
    throw ApiError(400, "\"close\" must be true, \"before\" or \"after\".");
}

void setFault(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
    const nlohmann::json body = requireJsonObject(req);
    Fault fault;
    fault.pathPrefix = apiPathPrefix(text(body, "path", true));
    if (body.contains("status")) {
        // A fault that has neither a status nor a drop only delays the request.
        if (!body["status"].is_number_integer() || body["status"] < 100 || body["status"] > 599) {
            throw ApiError(400, "\"status\" must be an HTTP status code.");
        }
        fault.status = body["status"].get<int>();
    }
    fault.body = text(body, "body");
    if (body.contains("content_type")) {
        fault.contentType = text(body, "content_type");
    }
    // Without these keys a fault has no delay and no drop, hits once and lets no request pass
    // first.
    fault.delayMs = body.value("delay_ms", 0);
    fault.drop = dropPoint(body.value("close", nlohmann::json(false)));
    fault.remaining = body.value("times", 1);
    fault.passFirst = body.value("after", 0);
    // The delay is capped at 600000 ms, which is ten minutes.
    if (fault.delayMs < 0 || fault.delayMs > 600000 || fault.remaining < 1 || fault.passFirst < 0) {
        throw ApiError(400, "\"delay_ms\" must be 0 to 600000, \"times\" at least 1 and "
                            "\"after\" at least 0.");
    }
    context.faults.add(std::move(fault));
    sendJson(res, 200, {{"ok", true}});
}

// Makes one mailbox look out of reach, so the per-account failures of combined folders and
// search can be shown: a 502 with {"error"} by default, or the 409 that asks to reconnect.
void failMailbox(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
    const nlohmann::json body = requireJsonObject(req);
    const auto id = body.value("mailbox_id", nlohmann::json());
    if (!id.is_number_integer()) {
        throw ApiError(400, "\"mailbox_id\" must be a mailbox id.");
    }
    Transaction tx(context.db);
    // The owner is looked up first so that requireMailbox gets the right user id.
    auto row = tx.query("SELECT user_id FROM mailboxes WHERE id = ?", id.get<std::int64_t>());
    if (!row.step()) {
        throw ApiError(404, "No mailbox has the id " + id.dump() + ".");
    }
    const MailboxInfo mailbox = requireMailbox(tx, row.integer(0), id.get<std::int64_t>());
    MailboxFault fault;
    // Reuses the status and body of the ApiError that requireModifiable throws for a copy of this
    // mailbox with false in its fourth field, so the fault matches that refusal exactly.
    if (body.value("reconnect", false)) {
        try {
            requireModifiable(
                MailboxInfo{mailbox.id, mailbox.provider, mailbox.address, false, ""});
        } catch (const ApiError& refusal) {
            fault.status = refusal.status();
            fault.body = refusal.body();
        }
    } else {
        // The status must be between 400 and 599, and the error text defaults to naming the
        // mailbox's address.
        fault.status = body.value("status", 502);
        if (fault.status < 400 || fault.status > 599) {
            throw ApiError(400, "\"status\" must be an HTTP error status.");
        }
        const std::string error = text(body, "error");
        fault.body = {
            {"error", error.empty() ? mailbox.address + " could not be reached." : error}};
    }
    context.faults.failMailbox(mailbox.id, std::move(fault));
    sendJson(res, 200, {{"ok", true}});
}

// Moves the service's clock forward, never back: sessions and versions stay ordered.
void advance(const httplib::Request& req, httplib::Response& res) {
    const nlohmann::json body = requireJsonObject(req);
    const auto ms = body.value("advance_ms", nlohmann::json());
    // Negative and non-integer amounts are refused. The reply gives the new time in ISO form.
    if (!ms.is_number_integer() || ms.get<std::int64_t>() < 0) {
        throw ApiError(400, "\"advance_ms\" must be a whole number of milliseconds, 0 or more.");
    }
    advanceClock(ms.get<std::int64_t>());
    sendJson(res, 200, {{"now", isoMillis(nowMs())}});
}

} // namespace

// All of these paths share the loopback check through loopbackOnly.
void registerTestRoutes(httplib::Server& server, ServiceContext& context) {
    server.Post("/__test__/deliver", loopbackOnly([&context](const auto& req, auto& res) {
                    deliver(context, req, res);
                }));
    server.Post("/__test__/mailbox", loopbackOnly([&context](const auto& req, auto& res) {
                    addMailbox(context, req, res);
                }));
    server.Post("/__test__/fault", loopbackOnly([&context](const auto& req, auto& res) {
                    setFault(context, req, res);
                }));
    server.Post("/__test__/mailbox_fault", loopbackOnly([&context](const auto& req, auto& res) {
                    failMailbox(context, req, res);
                }));
    server.Post("/__test__/clock",
                loopbackOnly([](const auto& req, auto& res) { advance(req, res); }));
    // The reset clears path and mailbox faults only, and leaves the clock and stored data as they
    // are.
    server.Post("/__test__/reset", loopbackOnly([&context](const auto&, auto& res) {
                    context.faults.clear();
                    sendJson(res, 200, {{"ok", true}});
                }));
}

} // namespace tarnwick::service
