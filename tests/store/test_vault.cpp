/*
 * Checks how a mail store reads its saved session and shared marks from a fake vault, keeps the
 * legacy and production profiles apart, and behaves when the vault fails. Each test builds a
 * Device, which seeds the fake vault's key-value map before the store reads it and points
 * XDG_DATA_HOME at a fresh temporary folder so cache files land there. The vault's call log lets
 * tests check which keys were touched and in what order, for instance that a profile switch writes
 * nothing until running sync and upload chains have finished.
 */
#include "client/base/vault_keys.h"
#include "client/store/cache_store.h"
#include "client/store/mail_store.h"
#include "client/store/mail_store_p.h"
#include "tests/support/await.h"
#include "tests/support/fakes.h"

#include <QCoroTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace std::chrono_literals;

namespace {

using Values = QHash<QString, QString>;

// The saved server decides the kind of device in the rows below: kLegacy or kDev makes a legacy
// device that honours active_profile, while kProduction makes a device that ignores the profile
// keys.
const QString kLegacy = origins::legacy();
const QString kProduction = origins::production();
const QString kDev = origins::localDevelopment;

// Only id and subject are set, which is all the cache tests read back.
Record message(qint64 id, const QString& subject) {
    Record record;
    record.setInteger("id", id);
    record.setText("subject", subject);
    return record;
}

// A store on a fake vault, with its cache files in a folder of its own.
struct Device {
    // Each Device gets its own folder, and QTemporaryDir removes it along with the Device.
    QTemporaryDir dataHome;
    FakePlatform fakes;
    MailStore store;

    // The variable is set for the whole process, so a second MailStore made later in the same test
    // resolves its cache file in this folder too; the fakes are installed globally as well, so it
    // also shares this vault.
    explicit Device(const Values& vault) {
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        fakes.vault->values = vault;
    }
    // Writes one message into the cache of the active profile.
    void cacheOneMessage(const QString& subject) {
        // Replaces the whole message list with message 7 before saving, so each cache written this
        // way holds exactly one message; the file used follows the store's production flag at the
        // time of the call.
        store.messages = {message(7, subject)};
        await(store.saveCache());
    }
};

} // namespace

class TestVault : public QObject {
    Q_OBJECT
private slots:
    void readsTheActiveProfile_data() {
        QTest::addColumn<Values>("vault");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("token"); // null: absent
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("production");
        QTest::addColumn<bool>("savedLegacy");

        // With nothing saved, the store falls back to the production origin but still reports
        // production as false, with no token and no saved legacy profile.
        QTest::newRow("empty vault")
            << Values{} << kProduction << QString() << "" << false << false;
        QTest::newRow("legacy server and token only")
            << Values{{"server", kLegacy}, {"token", "t1"}} << kLegacy << "t1"
            << "" << false << true;
        // On a legacy server, active_profile "production" swaps in the production_ token and
        // email; with no production_server saved the server becomes kProduction, and the legacy
        // profile counts as saved.
        QTest::newRow("legacy device switched to production")
            << Values{{"server", kDev},           {"token", "t1"},
                      {"email", "a@x"},           {"active_profile", "production"},
                      {"production_token", "p1"}, {"production_email", "p@x"}}
            << kProduction << "p1"
            << "p@x" << true << true;
        // A saved production_server overrides the production origin; with no production_token the
        // token stays absent.
        QTest::newRow("production server saved under its own key")
            << Values{{"server", kLegacy},
                      {"active_profile", "production"},
                      {"production_server", "https://elsewhere.test"}}
            << "https://elsewhere.test" << QString() << "" << true << true;
        // A device whose server is kProduction never had a legacy profile, so the plain token and
        // email win and production stays false despite active_profile.
        QTest::newRow("a production device ignores the profile keys")
            << Values{{"server", kProduction},    {"token", "t1"},
                      {"email", "a@x"},           {"active_profile", "production"},
                      {"production_token", "p1"}, {"production_server", "https://elsewhere.test"}}
            << kProduction << "t1"
            << "a@x" << false << false;
        QTest::newRow("legacy profile chosen again") << Values{{"server", kLegacy},
                                                               {"token", "t1"},
                                                               {"active_profile", "legacy"},
                                                               {"production_token", "p1"}}
                                                     << kLegacy << "t1"
                                                     << "" << false << true;
    }
    void readsTheActiveProfile() {
        QFETCH(Values, vault);
        Device device(vault);
        await(device.store.readSavedSession());
        QTEST(device.store.server, "server");
        QFETCH(QString, token);
        // A null token in the row stands for no token at all; an empty but non-null string would
        // instead expect an empty token.
        QCOMPARE(device.store.token, token.isNull() ? std::nullopt : std::optional(token));
        QTEST(device.store.email, "email");
        QTEST(device.store.production, "production");
        QTEST(device.store.hasSavedLegacyProfile, "savedLegacy");
    }

    void readsTheSharedMarks_data() {
        QTest::addColumn<QString>("notifyAfter");
        QTest::addColumn<QString>("folded");
        QTest::addColumn<qint64>("expectedMark"); // -1: absent
        QTest::addColumn<bool>("expectedFolded");
        // 9007199254740993 is 2^53 + 1, which a double cannot hold and would round to 2^53, so
        // this row fails unless the mark is parsed as a full 64-bit integer.
        QTest::newRow("beyond 2^53") << "9007199254740993"
                                     << "1" << qint64(9007199254740993) << true;
        QTest::newRow("not a number") << "12x"
                                      << "0" << qint64(-1) << false;
        QTest::newRow("missing") << QString() << QString() << qint64(-1) << false;
    }
    // A null column leaves the key out of the vault entirely, which differs from storing an empty
    // value.
    void readsTheSharedMarks() {
        QFETCH(QString, notifyAfter);
        QFETCH(QString, folded);
        QFETCH(qint64, expectedMark);
        Values values;
        if (!notifyAfter.isNull())
            values.insert("notify_after", notifyAfter);
        if (!folded.isNull())
            values.insert("summary_folded", folded);
        Device device(values);
        await(device.store.readSavedSession());
        QCOMPARE(device.store.notifyAfter,
                 expectedMark < 0 ? std::nullopt : std::optional(expectedMark));
        QTEST(device.store.summaryFolded, "expectedFolded");
    }

    // The legacy profile uses the bare key, while the production profile prefixes it with
    // "production_".
    void profileKeysFollowTheActiveProfile() {
        Device device({});
        QCOMPARE(device.store.profileKey("token"), "token");
        device.store.production = true;
        QCOMPARE(device.store.profileKey("cache_key"), "production_cache_key");
    }

    // With every vault call failing, init must set the status text, leave the token empty, never
    // read the cache key, and signal storeChanged exactly once.
    void aLockedVaultStopsStartUpAndSaysWhy() {
        Device device({{"server", kLegacy}, {"token", "t1"}});
        device.fakes.vault->failing = true;
        QSignalSpy notified(&device.store, &MailStore::storeChanged);
        await(device.store.init());
        QCOMPARE(device.store.statusMessage, texts::vaultUnavailable);
        QVERIFY(!device.store.token);
        QVERIFY(!device.fakes.vault->log.contains("read cache_key")); // the cache stays shut
        QCOMPARE(notified.count(), 1);
    }

    // The vault holds a server but no token; the restarted store still shows the cached message,
    // marked offline, with no status text.
    void startUpShowsTheCachedMail() {
        Device device({{"server", kLegacy}});
        device.cacheOneMessage("kept");
        MailStore restarted;
        await(restarted.init());
        QCOMPARE(restarted.messages.size(), size_t(1));
        QVERIFY(restarted.offline);
        QCOMPARE(restarted.statusMessage, "");
    }

    // Starts on a legacy profile with a session, a cached message, a chosen folder and a selected
    // message, so the switch can be seen clearing each of them and the return restoring them.
    void switchingKeepsEachProfilesMailApart() {
        Device device({{"server", kDev}, {"token", "t1"}, {"email", "a@x"}});
        await(device.store.readSavedSession());
        device.cacheOneMessage("legacy mail");
        device.store.folder = ViewKind::Unread;
        device.store.selectedId = 7;

        await(device.store.switchToProduction());
        auto& vault = device.fakes.vault->values;
        // The shared "server" key keeps the legacy origin so that the return can find it again.
        QCOMPARE(vault.value("server"), kDev);
        QCOMPARE(vault.value("active_profile"), "production");
        QVERIFY(device.store.production);
        QVERIFY(device.store.hasSavedLegacyProfile);
        QCOMPARE(device.store.server, kProduction);
        QVERIFY(!device.store.token); // no production session yet: the sign-in screen shows
        QCOMPARE(device.store.email, "");
        QVERIFY(device.store.messages.empty());
        QVERIFY(!device.store.selectedId);
        QCOMPARE(device.store.folder, View());
        QVERIFY(!device.store.switchingProfile);
        // Writes a separate production cache, so the return must bring back the legacy message and
        // not this one.
        device.cacheOneMessage("production mail");

        await(device.store.returnToSavedLegacyProfile());
        QCOMPARE(vault.value("active_profile"), "legacy");
        QVERIFY(!device.store.production);
        QCOMPARE(device.store.server, kDev);
        QCOMPARE(device.store.token, QString("t1"));
        QCOMPARE(device.store.email, "a@x");
        QCOMPARE(device.store.messages.size(), size_t(1));
        QCOMPARE(device.store.messages[0].text("subject"), "legacy mail");
        QVERIFY(vault.value("cache_key") != vault.value("production_cache_key"));
    }

    // The log is cleared after reading, so only the two switch calls count; on a production device
    // neither may touch the vault at all.
    void switchesDoNothingOutsideTheirProfile() {
        Device device({{"server", kProduction}, {"token", "t1"}});
        await(device.store.readSavedSession());
        device.fakes.vault->log.clear();
        await(device.store.switchToProduction());
        await(device.store.returnToSavedLegacyProfile());
        QCOMPARE(device.fakes.vault->log, QStringList());
        QCOMPARE(device.store.token, QString("t1"));
    }

    void aSwitchWaitsForTheChainsBeforeTouchingTheVault() {
        Device device({{"server", kLegacy}, {"token", "t1"}});
        await(device.store.readSavedSession());
        // name is copied into the task because the task runs after the 30 ms sleep, by which time
        // slow has returned and its parameter is gone; each task logs its completion in the vault
        // log so its order against vault writes shows.
        auto slow = [&](Chain& chain, QString name) {
            return chain.run([&, name]() -> QCoro::Task<> {
                co_await QCoro::sleepFor(30ms);
                device.fakes.vault->log << name + " done";
            });
        };
        auto sync = slow(StoreInternals::syncChain(device.store), "sync");
        auto upload = slow(StoreInternals::draftUploads(device.store), "upload");
        auto switching = device.store.switchToProduction();
        // The flag is already set when switchToProduction returns its task, before that task has
        // been awaited.
        QVERIFY(device.store.switchingProfile);
        await(std::move(switching));
        const QStringList& log = device.fakes.vault->log;
        QVERIFY(log.indexOf("upload done") >= 0);
        QVERIFY(log.indexOf("sync done") < log.indexOf("write server"));
        QVERIFY(log.indexOf("upload done") < log.indexOf("write server"));
        // Both chain tasks are awaited so neither outlives the Device it logs into.
        await(std::move(sync));
        await(std::move(upload));
    }

    // Reads succeed while every write fails: the error must reach the caller, the switching flag
    // must be cleared, and the store must stay on the legacy profile.
    void aFailedSwitchClearsTheFlagAndReachesTheCaller() {
        Device device({{"server", kLegacy}});
        await(device.store.readSavedSession());
        device.fakes.vault->failWrites = true;
        QVERIFY_THROWS_EXCEPTION(VaultUnavailable, await(device.store.switchToProduction()));
        QVERIFY(!device.store.switchingProfile);
        QVERIFY(!device.store.production);
    }

    // The vault holds both profiles with production active; forgetting must remove only the
    // production entries and notify_after while the legacy session and its cache survive.
    void forgettingTheProductionProfileKeepsTheLegacyOne() {
        Device device({{"server", kLegacy},
                       {"token", "t1"},
                       {"email", "a@x"},
                       {"active_profile", "production"},
                       {"production_token", "p1"},
                       {"production_email", "p@x"},
                       {"notify_after", "40"}});
        await(device.store.readSavedSession());
        device.cacheOneMessage("production mail");
        // The production cache path is taken now, because it must be checked after forgetDevice
        // has deleted the file.
        const QString productionFile = device.store.cacheFile();
        // The production flag is flipped only so cacheOneMessage writes the legacy cache as well,
        // then set back so forgetDevice acts on production.
        device.store.production = false;
        device.cacheOneMessage("legacy mail");
        device.store.production = true;

        await(device.store.forgetDevice());
        auto& vault = device.fakes.vault->values;
        for (const char* gone :
             {"production_token", "production_email", "production_cache_key", "notify_after"})
            QVERIFY2(!vault.contains(gone), gone);
        for (const char* kept : {"token", "email", "cache_key", "server", "active_profile"})
            QVERIFY2(vault.contains(kept), kept);
        QVERIFY(!QFile::exists(productionFile));
        QVERIFY(QFile::exists(MailStore::cacheFile(Profile::Legacy)));
        QVERIFY(!device.store.token);
        QVERIFY(!device.store.notifyAfter);
        QVERIFY(device.store.messages.empty());
        QVERIFY(!device.store.signingOut);
        QCOMPARE(device.store.server, kProduction); // the sign-in screen offers it again
    }
};

QTEST_GUILESS_MAIN(TestVault)
#include "test_vault.moc"
