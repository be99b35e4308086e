#pragma once

#include "client/platform/secure_store.h"

namespace tarnwick {

// The operating system's credential store (Windows Credential Manager, the macOS Keychain, the
// Secret Service) through QtKeychain. It never falls back to storing texts in plain files:
// when no secure store is reachable, every call fails with VaultUnavailable.
class KeychainStore : public SecureStore {
public:
    explicit KeychainStore(QString service = QStringLiteral("Tarnwick"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

} // namespace tarnwick
