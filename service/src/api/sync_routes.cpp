// What synchronisation reads: "bootstrap/", the paged archives of "messages/" and
// "drafts/", "changes/" above a cursor, the long poll "wait/", and "push/" registration.
#include "api/routes.h"

#include "http/api_error.h"
#include "http/json_io.h"
#include "http/json_text.h"
#include "http/route_guard.h"
#include "mail/drafts.h"
#include "mail/mailboxes.h"
#include "mail/messages.h"
#include "util/time_util.h"

namespace tarnwick::service {

namespace {

constexpr int kMessagePageSize = 500;
constexpr int kArchivePageSize = 100;
constexpr int kDraftPageSize = 200;
constexpr int kChangesPageSize = 100;
constexpr std::size_t kMaxPushField = 4096;
// The pause a poll turned away for lack of room is asked to make (the client pauses this
// long after any failed poll).
constexpr int kBusyRetrySeconds = 15;

void bootstrap(ServiceContext& context, const httplib::Request&, httplib::Response& res,
               std::int64_t userId) {
    Transaction tx(context.db);
    auto user = tx.query("SELECT email FROM users WHERE id = ?", userId);
    user.step();
    sendJson(res, 200, {{"email", user.text(0)}, {"mailboxes", listMailboxes(tx, userId)}});
}

// Newest first by id; "next_before" is the last id of a full page, JSON null at the end.
void messagePage(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                 std::int64_t userId) {
    const std::string folder = req.get_param_value("folder");
    if (!folder.empty() && folder != "archive") {
        throw ApiError(400, "Unknown folder: only \"archive\" can be listed here.");
    }
    const bool archive = folder == "archive";
    const auto before = queryInteger(req, "before");
    const int pageSize = archive ? kArchivePageSize : kMessagePageSize;
    const std::string where = archive ? "WHERE m.user_id = ?1 AND m.kind = 'archive' "
                                      : "WHERE m.user_id = ?1 AND m.synced = 1 ";
    Transaction tx(context.db);
    auto rows = tx.query(std::string(kMessageSelect) + where +
                             "AND (?2 IS NULL OR m.id < ?2) ORDER BY m.id DESC LIMIT ?3",
                         userId, before, pageSize + 1);
    JsonText out;
    out.beginObject();
    out.key("messages");
    out.beginArray();
    int count = 0;
    std::int64_t lastId = 0;
    bool more = false;
    while (rows.step()) {
        if (count == pageSize) {
            more = true;
            break;
        }
        writeMessageJson(out, rows, archive ? MessageView::Archive : MessageView::Synchronised);
        lastId = rows.integer(kMessageSelectId);
        ++count;
    }
    out.endArray();
    out.key("next_before");
    if (more) {
        out.integer(lastId);
    } else {
        out.null();
    }
    out.endObject();
    sendJsonText(res, 200, out.take());
}

void drafts(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
            std::int64_t userId) {
    const auto before = queryInteger(req, "before");
    Transaction tx(context.db);
    sendJson(res, 200, draftPage(tx, userId, before, kDraftPageSize));
}

void changes(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
             std::int64_t userId) {
    const std::int64_t after = queryInteger(req, "after").value_or(0);
    Transaction tx(context.db);
    auto rows =
        tx.query(std::string(kMessageSelect) + "WHERE m.user_id = ? AND m.synced = 1 AND m.id > ? "
                                               "ORDER BY m.id ASC LIMIT ?",
                 userId, after, kChangesPageSize);
    JsonText out;
    out.beginObject();
    out.key("messages");
    out.beginArray();
    while (rows.step()) {
        writeMessageJson(out, rows, MessageView::Synchronised);
    }
    out.endArray();
    out.endObject();
    sendJsonText(res, 200, out.take());
}

bool hasMailAbove(ServiceContext& context, std::int64_t userId, std::int64_t after) {
    Transaction tx(context.db);
    auto row = tx.query("SELECT 1 FROM messages WHERE user_id = ? AND synced = 1 AND id > ? "
                        "LIMIT 1",
                        userId, after);
    return row.step();
}

// One admitted waiter for the life of a request.
class WaiterSlot {
public:
    WaiterSlot(MailSignal& mail, int limit) : mail_(mail), admitted_(mail.admitWaiter(limit)) {}
    WaiterSlot(const WaiterSlot&) = delete;
    WaiterSlot& operator=(const WaiterSlot&) = delete;
    ~WaiterSlot() {
        if (admitted_) {
            mail_.releaseWaiter();
        }
    }
    bool admitted() const { return admitted_; }

private:
    MailSignal& mail_;
    bool admitted_;
};

// Holds the request until mail above "after" exists or the hold time has passed; the
// database is not held while waiting. When the most polls the service holds already wait,
// news is answered at once and otherwise 503: an answer without news would bring the poll
// straight back, while a failed one makes the client pause before it asks again.
void waitForMail(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                 std::int64_t userId) {
    const std::int64_t after = queryInteger(req, "after").value_or(0);
    const WaiterSlot slot(context.mail, context.settings.maxWaitingPolls);
    if (!slot.admitted()) {
        if (hasMailAbove(context, userId, after)) {
            sendJson(res, 200, {{"new", true}});
            return;
        }
        res.set_header("Retry-After", std::to_string(kBusyRetrySeconds));
        throw ApiError(503, "The service is busy. New mail will be checked again shortly.");
    }
    const auto deadline = std::chrono::steady_clock::now() + context.settings.waitHold;
    bool found = false;
    while (true) {
        const std::uint64_t seen = context.mail.generation();
        found = hasMailAbove(context, userId, after);
        if (found || context.mail.isShutDown() || std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        context.mail.waitForChange(seen, deadline);
    }
    sendJson(res, 200, {{"new", found}});
}

void registerPush(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                  std::int64_t userId) {
    const nlohmann::json body = requireJsonObject(req);
    const auto platform = body.value("platform", nlohmann::json());
    const auto token = body.value("token", nlohmann::json());
    if (!platform.is_string() || !token.is_string() || platform.get<std::string>().empty() ||
        token.get<std::string>().empty() || token.get<std::string>().size() > kMaxPushField ||
        platform.get<std::string>().size() > kMaxPushField) {
        throw ApiError(400, "A push registration needs a \"platform\" and a \"token\".");
    }
    Transaction tx(context.db);
    tx.run("INSERT OR REPLACE INTO push_tokens (user_id, platform, token, created_at) "
           "VALUES (?, ?, ?, ?)",
           userId, platform.get<std::string>(), token.get<std::string>(), nowMs());
    tx.commit();
    sendJson(res, 200, {{"ok", true}});
}

} // namespace

void registerSyncRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get("/api/native/bootstrap/", userRoute(context, bootstrap));
    server.Get("/api/native/messages/", userRoute(context, messagePage));
    server.Get("/api/native/drafts/", userRoute(context, drafts));
    server.Get("/api/native/changes/", userRoute(context, changes));
    server.Get("/api/native/wait/", userRoute(context, waitForMail));
    server.Post("/api/native/push/", userRoute(context, registerPush));
}

} // namespace tarnwick::service
