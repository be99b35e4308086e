/*
 * Keeps the store's copy of the service's preferences. Loads replace the copy, and saves change it
 * at once and restore it on failure. The getters read values as text with defaults, and
 * registerStoreHooks adds a load after every full sync.
 */
#include "client/organize/preferences.h"

#include "client/base/async.h"
#include "client/service/errors.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"
#include "client/store/store_hooks.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tarnwick::Organizing {
namespace {

// The reply's "preferences" object; AccountError when there is none.
Record preferencesOf(const Reply& reply) {
    Record map = MailboxApi::json(reply);
    std::optional<Record> preferences = map.map("preferences");
    if (!preferences)
        throw AccountError(texts::unreachable);
    return *preferences;
}

// Gives any JSON value a text form. Whole numbers lose their fraction (3.0 gives "3", 2.5 gives
// "2.5"), arrays and objects become compact JSON, and undefined gives an empty string.
QString textForm(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        qint64 whole = value.toInteger();
        if (double(whole) == value.toDouble())
            return QString::number(whole);
        return QString::number(value.toDouble(), 'g', 17);
    }
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

} // namespace

QCoro::Task<> loadPreferences(MailStore& store) {
    try {
        Reply reply = co_await store.call(endpoints::preferences);
        store.preferences = preferencesOf(reply);
        store.changed();
    } catch (...) {
        // Preferences fall back to their defaults until a load succeeds.
    }
}

QCoro::Task<> savePreferences(MailStore& store, QJsonObject changes) {
    Record fallback = store.preferences;
    // The changes are laid on a copy, so `fallback` still holds the earlier values if the service
    // refuses them.
    Record changed = fallback.copy();
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        changed.set(it.key(), it.value());
    store.preferences = changed;
    // Listeners see the new values before the request is sent, so the change shows at once.
    store.changed();
    try {
        Request request;
        // Only the changed keys are sent; the full map in the reply then replaces the local guess.
        request.body = QJsonDocument(changes).toJson(QJsonDocument::Compact);
        Reply reply = co_await store.call(endpoints::savePreferences, std::move(request));
        store.preferences = preferencesOf(reply);
        store.changed();
    } catch (...) {
        store.preferences = fallback;
        store.changed();
        // The failure is rethrown after the rollback so that the caller can report it.
        throw;
    }
}

namespace {

// The stored value as text, or the default when the key is absent.
QString storedText(const MailStore& store, const char* key, const QString& fallback) {
    const QJsonValue value = store.preferences.value(key);
    // A stored null counts the same as an absent key.
    if (value.isUndefined() || value.isNull())
        return fallback;
    return textForm(value);
}

} // namespace

QString accountGrouping(const MailStore& store) {
    return storedText(store, "account_grouping", QStringLiteral("none"));
}

QString translateTo(const MailStore& store) {
    return storedText(store, "translate_to", {});
}

QStringList favouriteLanguages(const MailStore& store) {
    QStringList languages;
    const QJsonValue list = store.preferences.value("translate_languages");
    // A missing or non-array value gives an empty list, because QJsonValue::toArray then yields an
    // empty array.
    for (const QJsonValue& item : list.toArray())
        languages << textForm(item);
    return languages;
}

void registerStoreHooks() {
    // A static local runs its initialiser only once, so repeated calls add the hook a single time.
    static const bool registered = [] {
        storeHooks().afterFullSync.push_back(
            [](MailStore& store) { detach(loadPreferences(store)); });
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace tarnwick::Organizing
