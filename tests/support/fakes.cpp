/*
 * Implements the test fakes: the secure store logs each call before deciding whether to fail, so
 * failed calls still show in its log, and the notifier and URL opener record what they were given.
 * FakePlatform's constructor installs its fakes into the process-wide platform services, so every
 * store created afterwards uses them.
 */
#include "tests/support/fakes.h"

namespace tarnwick::testing {

QCoro::Task<std::optional<QString>> FakeSecureStore::read(QString key) {
    log << QStringLiteral("read ") + key;
    // Reads fail only with failing; failWrites leaves them working.
    if (failing)
        throw VaultUnavailable("locked");
    auto found = values.constFind(key);
    if (found == values.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> FakeSecureStore::write(QString key, QString value) {
    log << QStringLiteral("write ") + key;
    if (failing || failWrites)
        throw VaultUnavailable("locked");
    values.insert(key, value);
    co_return;
}

QCoro::Task<> FakeSecureStore::remove(QString key) {
    log << QStringLiteral("remove ") + key;
    // Removals, like reads, ignore failWrites.
    if (failing)
        throw VaultUnavailable("locked");
    values.remove(key);
    co_return;
}

QCoro::Task<> RecordingNotifier::initialize(QString, QString) {
    initialized = true;
    co_return;
}

QCoro::Task<bool> RecordingNotifier::requestPermission() {
    co_return permission;
}

QCoro::Task<> RecordingNotifier::show(int id, QString title, QString body) {
    shown.append({id, title, body});
    co_return;
}

QCoro::Task<bool> RecordingUrlOpener::open(QUrl url) {
    opened.append(url);
    co_return accepts;
}

FakePlatform::FakePlatform() {
    Platform& services = platform();
    services.vault = vault;
    services.clock = clock;
    services.notifier = notifier;
    services.urls = urls;
    services.clipboard = clipboard;
}

} // namespace tarnwick::testing
