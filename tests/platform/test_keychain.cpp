#include "client/platform/keychain_store.h"
#include "tests/support/await.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUuid>
#include <QtTest>

#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Started as a child process without a session bus: the store must refuse, never fall back
// to a plain file. Prints what happened.
int readWithoutBus() {
    KeychainStore store;
    try {
        auto value = await(store.read(QStringLiteral("token")), 20000);
        std::printf(value ? "read\n" : "missing\n");
    } catch (const VaultUnavailable&) {
        std::printf("unavailable\n");
    }
    return 0;
}

} // namespace

// Runs against the real secret service (scripts/test.sh starts one on a private session bus).
class TestKeychain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a session bus with a secret service (scripts/test.sh starts one)");
    }

    void writesReadsAndDeletes() {
        KeychainStore store;
        const QString key = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::Id128);
        QCOMPARE(await(store.read(key)), std::nullopt);
        await(store.write(key, QStringLiteral("first")));
        const QString text = QStringLiteral("ÿ – مرحبا – 9007199254740993");
        await(store.write(key, text));
        QCOMPARE(await(store.read(key)), std::optional(text));
        await(store.remove(key));
        QCOMPARE(await(store.read(key)), std::nullopt);
        await(store.remove(key)); // removing what is gone is no failure
    }

    void withoutASecureStoreReadingFails() {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {"--read-without-bus"});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("unavailable"));
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--read-without-bus")
        return readWithoutBus();
    TestKeychain test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_keychain.moc"
