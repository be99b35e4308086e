#include "client/store/mail_store.h"

#include "client/base/freed_memory.h"
#include "client/base/vault_keys.h"
#include "client/platform/platform.h"

#include "build_config.h"

namespace tarnwick {
namespace {

// Long enough that a trim never lands between the steps of one thing the user does.
constexpr std::chrono::milliseconds kQuietBeforeReturningMemory{10000};

} // namespace

MailStore::MailStore(QObject* parent)
    : QObject(parent), client(new ServiceClient(this)),
      server(QStringLiteral(TARNWICK_PRODUCTION_ORIGIN)) {
    m_quietTimer.setSingleShot(true);
    m_quietTimer.setInterval(kQuietBeforeReturningMemory);
    connect(&m_quietTimer, &QTimer::timeout, this, &returnFreedMemory);
}

// Requests still in flight end here, while everything they come back to still exists.
MailStore::~MailStore() {
    dispose();
}

SecureStore& MailStore::vault() {
    auto& store = platform().vault;
    Q_ASSERT_X(store, "MailStore::vault", "the application installs a secure store at start");
    return *store;
}

void MailStore::changed() {
    if (m_disposed)
        return;
    m_quietTimer.start();
    emit storeChanged();
}

void MailStore::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    m_quietTimer.stop();
    client->close();
}

Headers MailStore::headers() const {
    return {{"Authorization", "Bearer " + token.value_or(QString()).toUtf8()},
            {"Content-Type", "application/json"}};
}

QCoro::Task<Reply> MailStore::call(const Endpoint& endpoint, Request request) {
    co_return co_await client->send(server, endpoint, std::move(request), headers());
}

QCoro::Task<> MailStore::init() {
    try {
        co_await readCredentials();
    } catch (const VaultUnavailable&) {
        // Without the vault there is no session and no cache key: nothing else can start.
        statusMessage = texts::vaultUnavailable;
        changed();
        co_return;
    }
    co_await loadCache();
    changed();
    if (token)
        co_await sync();
}

} // namespace tarnwick
