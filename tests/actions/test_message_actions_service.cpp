// Message actions against the bundled service, including the failures its test controls
// produce.
#include "client/actions/message_actions.h"
#include "client/actions/message_state.h"
#include "client/views/visible_list.h"
#include "tests/actions/recording_host.h"
#include "tests/actions/service_fixture.h"
#include "tests/support/store_fixture.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// One signed-in service for all cases (signing in is slow by design); every case delivers
// its own pair of messages and looks only at those.
ServiceFixture* shared = nullptr;

// Holds the state of one case. The random tag is appended to both subjects, so mail that earlier
// cases left in the shared account can be filtered out.
struct Setup {
    // Valid only after initTestCase has created the shared fixture.
    ServiceFixture& f = *shared;
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    QString tag = QString::number(QRandomGenerator::global()->generate());
    qint64 first = 0;
    qint64 second = 0;

    bool start() {
        // Clears the selection and status line left over from an earlier case.
        f.store->selectedId.reset();
        f.store->statusMessage.clear();
        // The two deliveries are five minutes apart, so "Second" is newer and comes first in the
        // list.
        first = f.deliver(QStringLiteral("First ") + tag, QStringLiteral("2025-06-03T10:00:00Z"));
        QString later = QStringLiteral("2025-06-03T10:05:00Z");
        second = f.deliver(QStringLiteral("Second ") + tag, later);
        f.loadMail();
        std::erase_if(f.store->messages, [this](const Record& message) {
            return !message.text("subject").endsWith(u' ' + tag);
        });
        // False when either delivered message is missing from the loaded page.
        return findMessage(*f.store, first) && findMessage(*f.store, second);
    }
    // Dereferences unchecked, so it is valid only for ids that are present in the store.
    Record message(qint64 id) const { return *findMessage(*f.store, id); }
    // The subjects of this case's messages in list order, without the tag.
    QStringList subjects() const {
        QStringList list;
        for (const Record& message : f.store->messages) {
            QString subject = message.text("subject");
            if (subject.endsWith(u' ' + tag))
                list << subject.chopped(tag.size() + 1);
        }
        return list;
    }
    QString path(qint64 id, const char* what) const {
        // Id 5 with "action" gives "messages/5/action/", which fault turns into a path under
        // "/api/native/".
        return QStringLiteral("messages/%1/%2/").arg(id).arg(QLatin1String(what));
    }
};

} // namespace

class TestMessageActionsService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        shared = new ServiceFixture;
        // On failure, prints what the service wrote to its error output.
        QVERIFY2(shared->signIn(), qPrintable(shared->service.errorOutput()));
    }
    void cleanupTestCase() { delete shared; }

    void archiveAndUndo() {
        Setup s;
        QVERIFY(s.start());
        await(act(*s.f.store, s.host, s.message(s.first), MessageAction::Archive));
        QCOMPARE(s.subjects(), QStringList{"Second"});
        QCOMPARE(s.host->notices.size(), 1);
        QCOMPARE(s.host->notices[0].text, QStringLiteral("Archived"));
        // The undo runs asynchronously, hence the polling. The service brings the message back
        // under a new id, so the old id disappears.
        s.host->notices[0].undo();
        QTRY_VERIFY(s.subjects().size() == 2 && !findMessage(*s.f.store, s.first));
        QCOMPARE(s.subjects(), (QStringList{"Second", "First"}));
        s.f.loadMail(); // the service has it in the inbox again, under its new id
        QCOMPARE(s.subjects(), (QStringList{"Second", "First"}));
    }

    void failedArchivePutsTheMessageBack() {
        Setup s;
        QVERIFY(s.start());
        s.f.fault(s.path(s.second, "action"),
                  {{"status", 502}, {"body", R"({"error":"The mail server did not answer."})"}});
        s.f.store->selectedId = s.second;
        // "Second" is the newest, so it sits first and its only neighbour is "First".
        QCOMPARE(visible(*s.f.store)[0].integer("id"), s.second); // first in the list
        await(act(*s.f.store, s.host, s.message(s.second), MessageAction::Archive));
        QCOMPARE(s.subjects(), (QStringList{"Second", "First"}));
        // The selection moved to the neighbour during the optimistic removal and stays there after
        // the roll-back.
        QCOMPARE(s.f.store->selectedId, s.first); // the neighbour stays selected
        QCOMPARE(s.host->notices.size(), 1);
        QCOMPARE(s.host->notices[0].text, QStringLiteral("The mail server did not answer."));
        // An error notice stays up for 4000 ms.
        QCOMPARE(durationOf(s.host->notices[0].length), std::chrono::milliseconds(4000));
    }

    void conflictLeadsToReconnect() {
        Setup s;
        QVERIFY(s.start());
        qint64 mailbox = s.f.store->boxes[0].integer("id").value_or(0);
        // The conflict names the store's first mailbox, so the reconnect prompt has a record to
        // point at.
        s.f.fault(s.path(s.first, "action"),
                  {{"status", 409},
                   {"body", QStringLiteral(R"({"error":"Allow.","reconnect":true,)"
                                           R"("mailbox_id":%1})")
                                .arg(mailbox)}});
        await(act(*s.f.store, s.host, s.message(s.first), MessageAction::Move,
                  MoveTarget{QStringLiteral("12"), QStringLiteral("Projects")}));
        QCOMPARE(s.host->reconnects.size(), 1);
        QVERIFY(s.host->reconnects[0].sameObject(s.f.store->boxes[0]));
        QVERIFY(s.f.store->boxes[0].isFalse("can_modify"));
        // A conflict produces a reconnect prompt instead of a notice and puts the message back.
        QVERIFY(s.host->notices.isEmpty());
        QCOMPARE(s.subjects(), (QStringList{"Second", "First"}));
    }

    void flagChangeThatFails_data() {
        QTest::addColumn<QJsonObject>("answer");
        // The network layer resends a request once when a kept-alive connection closes.
        QTest::newRow("service unreachable") << QJsonObject{{"close", true}, {"times", 3}};
        // A 201 counts as failure even though the body says ok.
        QTest::newRow("status 201") << QJsonObject{{"status", 201}, {"body", R"({"ok":true})"}};
    }
    void flagChangeThatFails() {
        QFETCH(QJsonObject, answer);
        Setup s;
        QVERIFY(s.start());
        s.f.fault(s.path(s.first, "state"), answer);
        // Leaves the first field unset and asks only for the flag to be set.
        auto running = setMessageState(*s.f.store, s.first, {std::nullopt, true});
        QVERIFY(s.message(s.first).isTrue("flagged")); // flipped at once
        await(std::move(running));
        // After the failure the optimistic flag is rolled back.
        QVERIFY(!s.message(s.first).isTrue("flagged"));
        QCOMPARE(s.f.store->statusMessage,
                 QStringLiteral("Could not update the message. Check your connection."));
    }

    void flagReachesTheService() {
        Setup s;
        QVERIFY(s.start());
        await(setMessageState(*s.f.store, s.first, {std::nullopt, true}));
        s.f.loadMail();
        QVERIFY(s.message(s.first).isTrue("flagged"));
        QVERIFY(s.f.store->statusMessage.isEmpty());
    }

    // The service carries out the request and the connection drops before its reply: the
    // network layer may send the request again on a new connection. The action must still
    // take effect once and be reported as done.
    void lostReplyTakesEffectOnce_data() {
        QTest::addColumn<bool>("archive"); // archive the first message, or flag it
        QTest::newRow("archive") << true;
        QTest::newRow("flag") << false;
    }
    void lostReplyTakesEffectOnce() {
        QFETCH(bool, archive);
        Setup s;
        QVERIFY(s.start());
        // loadMail replaced the list, so start's filtering by tag has to be repeated.
        s.f.loadMail(); // the connection to the service is now kept alive
        std::erase_if(s.f.store->messages, [&s](const Record& message) {
            return !message.text("subject").endsWith(u' ' + s.tag);
        });
        // "close":"after" lets the service carry out the request and then drop the connection
        // before replying.
        s.f.fault(s.path(s.first, archive ? "action" : "state"), {{"close", "after"}});
        if (archive) {
            await(act(*s.f.store, s.host, s.message(s.first), MessageAction::Archive));
            QCOMPARE(s.subjects(), QStringList{"Second"});
            QCOMPARE(s.host->notices.size(), 1);
            QCOMPARE(s.host->notices[0].text, QStringLiteral("Archived"));
        } else {
            await(setMessageState(*s.f.store, s.first, {std::nullopt, true}));
            QVERIFY(s.message(s.first).isTrue("flagged"));
            QVERIFY(s.f.store->statusMessage.isEmpty());
        }
        const std::string token = s.f.store->token->toStdString();
        // Asks the service directly for its archive, using the store's token, to count the copies
        // there.
        const nlohmann::json archived =
            s.f.service.get("/api/native/messages/?folder=archive", token).json["messages"];
        const QString subject = QStringLiteral("First ") + s.tag;
        const auto inArchive =
            std::count_if(archived.begin(), archived.end(), [&](const nlohmann::json& m) {
                return QString::fromStdString(m.value("subject", "")) == subject;
            });
        // An archive must leave exactly one copy, and a flag change must leave none.
        QCOMPARE(int(inArchive), archive ? 1 : 0);
        s.f.loadMail();
        QCOMPARE(s.subjects(), archive ? QStringList{"Second"} : (QStringList{"Second", "First"}));
        if (!archive)
            QVERIFY(s.message(s.first).isTrue("flagged"));
    }

    void undoAfterARefreshAddsNoSecondCopy() {
        Setup s;
        QVERIFY(s.start());
        Record archived = s.message(s.first);
        await(act(*s.f.store, s.host, archived, MessageAction::Archive));
        // Pushing a copy stands for a refresh that reloaded the message while it was archived.
        s.f.store->messages.push_back(archived.copy()); // a refresh brought it back meanwhile
        s.host->notices[0].undo();
        // The service's copy, under its new id, is merged into the pushed record, so the old id is
        // gone and the subjects show one "First".
        QTRY_VERIFY(!findMessage(*s.f.store, s.first)); // merged with the service's copy
        QCOMPARE(s.subjects(), (QStringList{"Second", "First"}));
    }
};

QTEST_GUILESS_MAIN(TestMessageActionsService)
#include "test_message_actions_service.moc"
