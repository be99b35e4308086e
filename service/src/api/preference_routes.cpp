// The user's preferences: one JSON object per user, read whole and changed by merging.
#include "api/routes.h"

#include "http/api_error.h"
#include "http/json_io.h"
#include "http/route_guard.h"

namespace tarnwick::service {

namespace {

constexpr std::size_t kMaxPreferencesBytes = 64 * 1024;

// Parsing runs with exceptions off, so text that fails to parse, or that parses to something other
// than an object, reads as an empty object instead of throwing.
nlohmann::json loadPreferences(Transaction& tx, std::int64_t userId) {
    auto row = tx.query("SELECT preferences FROM users WHERE id = ?", userId);
    row.step();
    nlohmann::json preferences = nlohmann::json::parse(row.text(0), nullptr, false);
    return preferences.is_object() ? preferences : nlohmann::json::object();
}

void getPreferences(ServiceContext& context, const httplib::Request&, httplib::Response& res,
                    std::int64_t userId) {
    Transaction tx(context.db);
    sendJson(res, 200, {{"preferences", loadPreferences(tx, userId)}});
}

// The body's keys replace the stored ones; a key set to JSON null is removed.
void patchPreferences(ServiceContext& context, const httplib::Request& req, httplib::Response& res,
                      std::int64_t userId) {
    const nlohmann::json changes = requireJsonObject(req);
    Transaction tx(context.db);
    nlohmann::json preferences = loadPreferences(tx, userId);
    // A shallow merge: stored {"a":1,"b":2} with body {"b":null,"c":3} gives {"a":1,"c":3}, and a
    // nested object in the body replaces the stored one whole.
    for (const auto& [key, value] : changes.items()) {
        if (value.is_null()) {
            preferences.erase(key);
        } else {
            preferences[key] = value;
        }
    }
    const std::string stored = preferences.dump();
    // The 65536-byte limit applies to the merged result; going over throws before the UPDATE, so
    // the stored preferences stay as they were.
    if (stored.size() > kMaxPreferencesBytes) {
        throw ApiError(400, "These preferences are too large to store.");
    }
    tx.run("UPDATE users SET preferences = ? WHERE id = ?", stored, userId);
    tx.commit();
    sendJson(res, 200, {{"preferences", preferences}});
}

} // namespace

void registerPreferenceRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get("/api/native/preferences/", userRoute(context, getPreferences));
    server.Patch("/api/native/preferences/", userRoute(context, patchPreferences));
}

} // namespace tarnwick::service
