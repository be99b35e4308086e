/*
 * Switches the active profile between the legacy and production servers and forgets a device's
 * session. Each operation raises a flag through FlagScope and waits for the work queues before it
 * changes the vault or the mail. enterActiveProfile then reads the new profile's server, token and
 * email and reloads its cache.
 */
#include "client/base/vault_keys.h"
#include "client/platform/secure_store.h"
#include "client/store/mail_store.h"

#include <QFile>

namespace tarnwick {
namespace {

// Clears a flag when the operation that set it ends, however it ends.
class FlagScope {
public:
    // The flag is set at construction and restored to restoreTo on destruction, even when a
    // co_await throws.
    FlagScope(bool& flag, bool restoreTo) : m_flag(flag), m_restoreTo(restoreTo) { flag = true; }
    ~FlagScope() { m_flag = m_restoreTo; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_restoreTo;
};

} // namespace

// Refreshes on the sync chain call uploadDrafts and saveCache, so draining it first lets the later
// drains catch what it queued.
QCoro::Task<> MailStore::waitForChains() {
    co_await m_chains.syncChain.drain();
    co_await m_chains.draftUploads.drain();
    co_await m_chains.cacheWrites.drain();
}

void MailStore::clearMail() {
    boxes.clear();
    messages.clear();
    drafts.clear();
    selectedId.reset();
}

// Takes up the session and saved mail of the profile `production` now names.
QCoro::Task<> MailStore::enterActiveProfile() {
    SecureStore& store = vault();
    // Without a saved server the profile uses production. A missing token stays nullopt, so
    // callers skip the sync.
    server = (co_await store.read(profileKey(vaultKeys::server))).value_or(origins::production());
    token = co_await store.read(profileKey(vaultKeys::token));
    email = (co_await store.read(profileKey(vaultKeys::email))).value_or(QString());
    // Mail is cleared before loadCache so the previous profile's messages never show under the new
    // session.
    clearMail();
    folder = View();
    offline = false;
    statusMessage.clear();
    lastFullSync.reset();
    co_await loadCache();
    changed();
}

QCoro::Task<> MailStore::switchToProduction() {
    if (!isLegacyServer())
        co_return;
    {
        // The block ends the scope before sync(), so switchingProfile is false again when the
        // queued sync runs.
        FlagScope switching(switchingProfile, false);
        co_await waitForChains();
        SecureStore& store = vault();
        co_await store.write(vaultKeys::server, server);
        hasSavedLegacyProfile = true;
        co_await store.write(vaultKeys::activeProfile, vaultKeys::productionProfile);
        production = true;
        co_await enterActiveProfile();
    }
    if (token)
        co_await sync();
}

QCoro::Task<> MailStore::returnToSavedLegacyProfile() {
    if (!production || !hasSavedLegacyProfile)
        co_return;
    FlagScope switching(switchingProfile, false);
    co_await waitForChains();
    SecureStore& store = vault();
    co_await store.write(vaultKeys::activeProfile, vaultKeys::legacyProfile);
    production = false;
    co_await enterActiveProfile();
}

QCoro::Task<> MailStore::forgetDevice() {
    // signingOut is set for the duration and then returned to its earlier value, so a logout
    // already under way still sees it set.
    FlagScope signingOutNow(signingOut, signingOut);
    co_await m_chains.syncChain.drain();
    co_await m_chains.draftUploads.drain();
    token.reset();
    email.clear();
    // Texts of the session end with it, so the sign-in screen starts without an old error.
    statusMessage.clear();
    liveError.clear();
    clearMail();
    co_await m_chains.cacheWrites.drain();
    SecureStore& store = vault();
    co_await store.remove(profileKey(vaultKeys::token));
    co_await store.remove(profileKey(vaultKeys::email));
    co_await forgetCacheKey();
    co_await store.remove(vaultKeys::notifyAfter);
    notifyAfter.reset();
    pushRegistered = false;
    const QString file = cacheFile();
    // If removal fails, the exception leaves after the vault entries are gone, and lastFullSync
    // and changed() are skipped.
    if (QFile::exists(file) && !QFile::remove(file))
        throw std::runtime_error("The saved mail could not be removed from this device.");
    lastFullSync.reset();
    changed();
}

} // namespace tarnwick
