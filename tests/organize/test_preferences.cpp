/*
 * Tests the Organizing preference helpers against a scripted server. Before any load they give
 * defaults. A load replaces the store's copy only when the reply holds a preferences object. A
 * save shows the change at once, sends only the changed keys, then takes the whole object the
 * service returns. A failed save puts the old value back, and each step announces itself through
 * storeChanged.
 */
#include "client/organize/preferences.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace std::chrono_literals;

class TestPreferences : public QObject {
    Q_OBJECT
private slots:
    // An empty store reads as grouping "none", no translation language and no favourite languages.
    void defaultsBeforeTheFirstLoad() {
        StoreFixture f;
        QCOMPARE(Organizing::accountGrouping(f.store), QStringLiteral("none"));
        QCOMPARE(Organizing::translateTo(f.store), QString());
        QVERIFY(Organizing::favouriteLanguages(f.store).isEmpty());
    }

    void loadReplacesTheCopy_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<QStringList>("languages");
        // A non-string list entry comes through as text: 7 becomes "7".
        QTest::newRow("loaded") << 200
                                << "{\"preferences\":{\"account_grouping\":\"provider\","
                                   "\"translate_languages\":[\"German\",7]}}"
                                << "provider" << QStringList{"German", "7"};
        // A preferences value that is an array, or a refused reply, leaves the earlier copy
        // ("custom") as it was.
        QTest::newRow("no preferences object: kept") << 200 << "{\"preferences\":[]}"
                                                     << "custom" << QStringList{};
        QTest::newRow("refused: kept") << 500 << "{}"
                                       << "custom" << QStringList{};
    }
    void loadReplacesTheCopy() {
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(QString, grouping);
        QFETCH(QStringList, languages);
        StoreFixture f;
        f.store.preferences.setText("account_grouping", "custom");
        f.server.reply("GET", "/api/native/preferences/", {status, reply.toStdString()});
        testing::await(Organizing::loadPreferences(f.store));
        QCOMPARE(Organizing::accountGrouping(f.store), grouping);
        QCOMPARE(Organizing::favouriteLanguages(f.store), languages);
    }

    void saveShowsAtOnceAndTakesTheServiceView() {
        StoreFixture f;
        f.store.preferences.setText("other", "kept");
        // The reply is held back 100 ms, so the change made locally is announced before the reply
        // comes and is announced again after it; both read German.
        f.server.reply("PATCH", "/api/native/preferences/",
                       {200,
                        "{\"preferences\":{\"translate_to\":\"German\",\"other\":\"kept\","
                        "\"extra\":1}}",
                        "application/json", 100ms});
        QStringList seenDuring;
        QObject::connect(&f.store, &MailStore::storeChanged,
                         [&] { seenDuring << Organizing::translateTo(f.store); });
        testing::await(Organizing::savePreferences(f.store, {{"translate_to", "German"}}));
        QCOMPARE(seenDuring, (QStringList{"German", "German"}));
        // "extra" comes only from the reply, which shows the store took the service's object.
        QCOMPARE(f.store.preferences.value("extra").toInt(), 1);
        auto sent = f.server.requestsTo("/api/native/preferences/");
        QCOMPARE(sent.size(), std::size_t(1));
        // Only the changed key is sent; "other" stays out of the body.
        QCOMPARE(sent[0].body, std::string("{\"translate_to\":\"German\"}"));
    }

    void aFailedSaveSpringsBack() {
        StoreFixture f;
        f.store.preferences.setText("translate_to", "French");
        // The true last field makes the request fail; the save throws after showing German, and
        // the store goes back to French.
        f.server.reply("PATCH", "/api/native/preferences/", {200, "", "", 0ms, true});
        QStringList seen;
        QObject::connect(&f.store, &MailStore::storeChanged,
                         [&] { seen << Organizing::translateTo(f.store); });
        QVERIFY_THROWS_EXCEPTION(std::exception, testing::await(Organizing::savePreferences(
                                                     f.store, {{"translate_to", "German"}})));
        QCOMPARE(seen, (QStringList{"German", "French"}));
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
