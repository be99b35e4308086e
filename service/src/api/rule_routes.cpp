// Mail rules: listing, creating, changing, deleting and running one now.
#include "api/routes.h"

#include "http/json_io.h"
#include "http/route_guard.h"
#include "mail/rules.h"

namespace tarnwick::service {

namespace {

// Only reads, so the transaction is never committed.
void list(ServiceContext& context, const httplib::Request&, httplib::Response& res,
          std::int64_t userId) {
    Transaction tx(context.db);
    sendJson(res, 200, {{"rules", listRules(tx, userId)}});
}

// saveRule with no id creates a rule; update passes the path id to the same function, so creating
// and changing go through the same code.
void create(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
            std::int64_t userId) {
    const nlohmann::json body = requireJsonObject(req);
    Transaction tx(context.db);
    nlohmann::json rule = saveRule(tx, userId, body, std::nullopt);
    tx.commit();
    sendJson(res, 200, {{"rule", std::move(rule)}});
}

void update(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
            std::int64_t userId) {
    const std::int64_t ruleId = pathId(req, 1);
    const nlohmann::json body = requireJsonObject(req);
    Transaction tx(context.db);
    nlohmann::json rule = saveRule(tx, userId, body, ruleId);
    tx.commit();
    sendJson(res, 200, {{"rule", std::move(rule)}});
}

// Each writing handler commits only after its rule call returns, so an error thrown there never
// reaches the commit.
void remove(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
            std::int64_t userId) {
    const std::int64_t ruleId = pathId(req, 1);
    Transaction tx(context.db);
    deleteRule(tx, userId, ruleId);
    tx.commit();
    sendJson(res, 200, {{"ok", true}});
}

// Runs the rule at once and replies with "acted", the number that runRule returns.
void run(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
         std::int64_t userId) {
    const std::int64_t ruleId = pathId(req, 1);
    Transaction tx(context.db);
    const std::int64_t acted = runRule(tx, userId, ruleId);
    tx.commit();
    sendJson(res, 200, {{"ok", true}, {"acted", acted}});
}

} // namespace

// GET and POST share the collection path, and PATCH and DELETE share the id path, whose (\d+)
// capture is the rule id that pathId(req, 1) reads.
void registerRuleRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get("/api/native/rules/", userRoute(context, list));
    server.Post("/api/native/rules/", userRoute(context, create));
    server.Patch(R"(/api/native/rules/(\d+)/)", userRoute(context, update));
    server.Delete(R"(/api/native/rules/(\d+)/)", userRoute(context, remove));
    server.Post(R"(/api/native/rules/(\d+)/run/)", userRoute(context, run));
}

} // namespace tarnwick::service
