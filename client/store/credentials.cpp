/*
 * Restores the saved session from the platform's secure store into the store's fields: server
 * origin, token, email, the notification mark and the summary fold flag. The production profile
 * can only be active when the saved server is a legacy one. That flag must be set first, because
 * it decides whether the server, token and email keys are read with the production prefix.
 */
#include "client/base/vault_keys.h"
#include "client/platform/secure_store.h"
#include "client/store/mail_store.h"

namespace tarnwick {

bool MailStore::isLegacyServer(const QString& origin) {
    return origin == origins::legacy() || origin == origins::localDevelopment;
}

bool MailStore::isLegacyServer() const {
    return isLegacyServer(server);
}

QString MailStore::profileKey(const QString& name) const {
    return production ? vaultKeys::productionPrefix + name : name;
}

QCoro::Task<> MailStore::readSavedSession() {
    co_await readCredentials();
}

QCoro::Task<> MailStore::readCredentials() {
    SecureStore& store = vault();
    std::optional<QString> savedServer = co_await store.read(vaultKeys::server);
    hasSavedLegacyProfile = savedServer && isLegacyServer(*savedServer);
    // Reset before reading, so that a non-legacy saved server always uses the unprefixed keys.
    production = false;
    if (hasSavedLegacyProfile)
        production = co_await store.read(vaultKeys::activeProfile) == vaultKeys::productionProfile;

    std::optional<QString> profileServer = co_await store.read(profileKey(vaultKeys::server));
    if (profileServer)
        server = *profileServer;
    else
        server = production || !savedServer ? origins::production() : *savedServer;

    token = co_await store.read(profileKey(vaultKeys::token));
    email = (co_await store.read(profileKey(vaultKeys::email))).value_or(QString());

    notifyAfter.reset();
    if (auto mark = co_await store.read(vaultKeys::notifyAfter)) {
        bool isNumber = false;
        qint64 value = mark->toLongLong(&isNumber);
        // Text that is not a whole number leaves the mark empty.
        if (isNumber)
            notifyAfter = value;
    }
    summaryFolded = co_await store.read(vaultKeys::summaryFolded) == QStringLiteral("1");
}

} // namespace tarnwick
