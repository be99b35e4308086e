#pragma once

#include <QCoroTask>
#include <QString>
#include <QtGlobal> // QT_TRANSLATE_NOOP marks the texts for translation

#include <optional>
#include <stdexcept>

namespace tarnwick {

// The platform's secure key/value store could not be used (locked, missing, refused).
class VaultUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace texts {
inline const QString vaultUnavailable = QString::fromUtf8(QT_TRANSLATE_NOOP(
    "texts",
    "The system's secure credential store could not be opened, so Tarnwick cannot sign in."));
} // namespace texts

// Texts kept by key in the operating system's credential store.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    // nullopt when the key holds nothing; throws VaultUnavailable when the store fails.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace tarnwick
