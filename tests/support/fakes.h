#pragma once

#include "client/platform/platform.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace tarnwick::testing {

// An in-memory secure store. `failing` makes every call fail as a locked store would.
class FakeSecureStore : public SecureStore {
public:
    QHash<QString, QString> values;
    bool failing = false;
    bool failWrites = false;
    QStringList log; // "read key", "write key", "remove key" in call order

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
};

class FakeClock : public Clock {
public:
    QDateTime current = QDateTime::currentDateTime();
    QDateTime now() const override { return current; }
};

class RecordingNotifier : public Notifier {
public:
    struct Shown {
        int id;
        QString title;
        QString body;
    };
    QList<Shown> shown;
    bool initialized = false;
    bool permission = true;
    QCoro::Task<> initialize(QString appName, QString appId) override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<> show(int id, QString title, QString body) override;
};

class RecordingUrlOpener : public UrlOpener {
public:
    QList<QUrl> opened;
    bool accepts = true;
    QCoro::Task<bool> open(QUrl url) override;
};

class RecordingClipboard : public Clipboard {
public:
    QString text;
    void setText(const QString& value) override { text = value; }
};

// Installs fresh fakes for every platform service and returns them for inspection.
struct FakePlatform {
    std::shared_ptr<FakeSecureStore> vault = std::make_shared<FakeSecureStore>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::shared_ptr<RecordingUrlOpener> urls = std::make_shared<RecordingUrlOpener>();
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();

    FakePlatform();
};

} // namespace tarnwick::testing
