/*
 * Exercises MailStore's draft handling against the fake server of StoreFixture. A local save
 * creates a UUID-identified record marked local; editing keeps the id and version and drops
 * send_at; an uploading save sends the version the service returned last. uploadReplies runs one
 * upload pass over three local drafts b, a, c and checks, for each answer to "a", the resulting
 * order and local marks, status text, offline flag, token in store and vault, and number of posts.
 * Further tests cover saves during an upload, drafts removed mid-run, and which fields
 * sameDraftContent ignores.
 */
#include "client/store/drafts.h"
#include "client/store/sync.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QRegularExpression>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace std::chrono_literals;

namespace {

using Fields = MailStore::DraftFields;
using AfterSave = MailStore::AfterSave;

// Mailbox is text "3" and the recipient has surrounding spaces; the saved record must hold the
// integer 3 and the trimmed address.
Fields fieldsFor(const QString& subject, const QString& body,
                 std::optional<Record> editing = std::nullopt) {
    Fields fields;
    fields.editing = std::move(editing);
    fields.mailboxId = QStringLiteral("3");
    fields.recipient = QStringLiteral("  bo@example.com ");
    fields.subject = subject;
    fields.body = body;
    return fields;
}

// The service's answer to an upload: the draft as sent, stored with the next version.
std::string acceptedJson(const SeenRequest& request, qint64 version) {
    // Dropping "local" means the copy handed back no longer counts as waiting to upload.
    QJsonObject draft = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
    draft.remove("local");
    draft["version"] = version;
    return jsonText({{"draft", draft}});
}

// Appends "*" to local drafts, so one list comparison checks both order and local state.
QStringList subjectsOf(const RecordList& drafts) {
    QStringList subjects;
    for (const Record& draft : drafts)
        subjects << draft.text("subject") + (draft.isTrue("local") ? "*" : "");
    return subjects;
}

} // namespace

class TestDrafts : public QObject {
    Q_OBJECT
private slots:
    void aSaveOnTheDeviceIsLocalAndNew() {
        StoreFixture f;
        Record saved = testing::await(
            f.store.saveLocalDraft(fieldsFor("Hello", "Body"), AfterSave::StayLocal));
        // Lowercase version-4 UUID: the version digit is 4 and the variant digit is 8, 9, a or b.
        static const QRegularExpression v4(QStringLiteral(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QVERIFY(v4.match(saved.text("id")).hasMatch());
        const QStringList keys{"id",      "version", "mailbox_id", "recipient",  "cc",   "bcc",
                               "subject", "body",    "html",       "updated_at", "local"};
        // Compared as an ordered list, so the record must hold exactly these keys in this order.
        QCOMPARE(saved.keys(), keys);
        QCOMPARE(saved.integer("version"), 0);
        QCOMPARE(saved.integer("mailbox_id"), 3);
        QCOMPARE(saved.text("recipient"), QStringLiteral("bo@example.com"));
        QVERIFY(saved.text("updated_at").endsWith('Z'));
        QVERIFY(saved.isTrue("local"));
        // StayLocal sends nothing to the server.
        QVERIFY(f.server.requests().empty());
        QCOMPARE(f.store.drafts.size(), std::size_t(1));
        QVERIFY(uuid() != uuid());
    }

    void editingDropsTheScheduleAndKeepsTheId() {
        StoreFixture f;
        // A service draft with an integer id, version 6 and a scheduled send time.
        Record scheduled = Record::fromJson(
            {{"id", 41}, {"version", 6}, {"subject", "Old"}, {"send_at", "2030-01-01T08:00:00Z"}});
        f.store.drafts = {scheduled};
        Record saved = testing::await(
            f.store.saveLocalDraft(fieldsFor("New", "Body", scheduled), AfterSave::StayLocal));
        QCOMPARE(saved.integer("id"), 41);
        QCOMPARE(saved.integer("version"), 6);
        QVERIFY(!saved.contains("send_at"));
        // Still one draft, so the edit replaced the original instead of adding a second.
        QCOMPARE(f.store.drafts.size(), std::size_t(1));
    }

    void aQuickSecondSaveCarriesTheReturnedVersion() {
        StoreFixture f;
        // Each accepted upload gets the next version from 1; the counter is atomic since the
        // handler may run off the test thread.
        std::atomic<int> version = 0;
        f.server.replyWith("POST", "/api/native/drafts/", [&](const SeenRequest& request) {
            return CannedReply{200, acceptedJson(request, ++version)};
        });
        // Without an AfterSave argument the save uploads at once, so it returns the accepted draft
        // at version 1, no longer local.
        Record first = testing::await(f.store.saveLocalDraft(fieldsFor("A", "one")));
        QCOMPARE(first.integer("version"), 1);
        QVERIFY(!first.isTrue("local"));
        Record second = testing::await(f.store.saveLocalDraft(fieldsFor("A", "two", first)));
        auto uploads = f.server.requestsTo("/api/native/drafts/");
        QCOMPARE(uploads.size(), std::size_t(2));
        // The second upload carries version 1 from the first answer, the same id, and local true,
        // since a saved record stays local until accepted.
        auto body = QJsonDocument::fromJson(QByteArray::fromStdString(uploads[1].body)).object();
        QCOMPARE(body["version"].toInt(), 1);
        QCOMPARE(body["id"].toString(), first.text("id"));
        QCOMPARE(body["local"].toBool(), true);
        QCOMPARE(second.integer("version"), 2);
    }

    void uploadReplies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");        // "" means the connection drops
        QTest::addColumn<QStringList>("subjects"); // "*" marks a local draft
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<int>("posts"); // a run that ends early leaves "c" for the next one
        // Conflict answer whose current copy matches local "a" in every compared field, at version
        // 5.
        const QString sameText = QString::fromStdString(
            jsonText({{"current", QJsonObject{{"id", "a"},
                                              {"version", 5},
                                              {"mailbox_id", 3},
                                              {"recipient", "bo@example.com"},
                                              {"subject", "A"},
                                              {"body", "mine"}}}}));
        // Same as sameText except the body.
        const QString otherText = QString::fromStdString(
            jsonText({{"current", QJsonObject{{"id", "a"},
                                              {"version", 5},
                                              {"mailbox_id", 3},
                                              {"recipient", "bo@example.com"},
                                              {"subject", "A"},
                                              {"body", "theirs"}}}}));
        // Each accepted or resolved draft moves to the front as processed, so b, a, c become C, A,
        // B; a same-text conflict takes the service copy with no notice.
        QTest::newRow("conflict, same text")
            << 409 << sameText << QStringList{"C", "A", "B"} << QString() << false << 3;
        // Different text keeps both: the service copy, with a local device copy of the user's text
        // just ahead of it.
        QTest::newRow("conflict, other text")
            << 409 << otherText << QStringList{"C", "A (device copy)*", "A", "B"}
            << "A draft changed on another device. Both versions were kept." << false << 3;
        // A 409 without "current" leaves A local in place, and the run goes on to c.
        QTest::newRow("conflict without current")
            << 409 << "{}" << QStringList{"C", "B", "A*"} << QString() << false << 3;
        // A 401 ends the run before c is posted (2 posts) and clears the token, yet does not mark
        // the store offline.
        QTest::newRow("session expired")
            << 401 << "{}" << QStringList{"B", "A*", "C*"}
            << "Session expired. Sign in again to sync your saved drafts." << false << 2;
        // A 500 ends the run the same way but keeps the token.
        QTest::newRow("refused") << 500 << "{}" << QStringList{"B", "A*", "C*"}
                                 << "A draft is saved on this device but could not sync (500)."
                                 << false << 2;
        // A dropped connection ends the run and marks the store offline.
        QTest::newRow("no answer") << 200 << "" << QStringList{"B", "A*", "C*"}
                                   << "Offline · drafts remain saved on this device" << true << 2;
        // A 200 whose body lacks "draft" is handled like no answer.
        QTest::newRow("accepted without the draft")
            << 200 << "{\"ok\":true}" << QStringList{"B", "A*", "C*"}
            << "Offline · drafts remain saved on this device" << true << 2;
    }
    void uploadReplies() {
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(QStringList, subjects);
        QFETCH(QString, notice);
        QFETCH(bool, offline);
        QFETCH(int, posts);
        StoreFixture f;
        // Stored in the vault so the 401 row can show it being removed there too.
        f.fakes.vault->values.insert("token", "secret-token");
        auto local = [](const char* id, const char* subject) {
            return Record::fromJson({{"id", id},
                                     {"version", 4},
                                     {"mailbox_id", 3},
                                     {"recipient", "bo@example.com"},
                                     {"subject", subject},
                                     {"body", "mine"},
                                     {"local", true}});
        };
        // All local at version 4; the run posts in list order, so c is posted only if "a" lets the
        // run continue.
        f.store.drafts = {local("b", "B"), local("a", "A"), local("c", "C")};
        // Drafts "b" and "c" are accepted; draft "a" answers as the row says.
        f.server.replyWith("POST", "/api/native/drafts/", [&](const SeenRequest& request) {
            // Matches the serialized id, so only draft "a" receives the row's answer.
            if (request.body.find("\"id\":\"a\"") == std::string::npos)
                return CannedReply{200, acceptedJson(request, 5)};
            CannedReply answer{status, reply.toStdString()};
            answer.drop = reply.isEmpty();
            return answer;
        });

        testing::await(f.store.uploadDrafts());

        QCOMPARE(subjectsOf(f.store.drafts), subjects);
        QCOMPARE(f.store.statusMessage, notice);
        QCOMPARE(int(f.server.requestsTo("/api/native/drafts/").size()), posts);
        QCOMPARE(f.store.offline, offline);
        // Only the 401 row loses the token, both in memory and in the vault.
        QCOMPARE(f.store.token.has_value(), status != 401);
        QCOMPARE(f.fakes.vault->values.contains("token"), status != 401);
        // In the other-text row, index 1 is the device copy: a fresh id, version 0 and the user's
        // body.
        if (subjects.contains("A (device copy)*")) {
            QVERIFY(f.store.drafts[1].text("id") != QStringLiteral("a"));
            QCOMPARE(f.store.drafts[1].integer("version"), 0);
            QCOMPARE(f.store.drafts[1].text("body"), QStringLiteral("mine"));
        }
    }

    void textTypedDuringAnUploadStaysLocal() {
        StoreFixture f;
        f.server.replyWith("POST", "/api/native/drafts/", [](const SeenRequest& request) {
            // Answers arrive after 150 ms, so the save 50 ms into the run lands while the post is
            // in flight.
            return CannedReply{200, acceptedJson(request, 8), "application/json", 150ms};
        });
        Record draft =
            testing::await(f.store.saveLocalDraft(fieldsFor("A", "first"), AfterSave::StayLocal));
        auto uploading = f.store.uploadDrafts();
        QTest::qWait(50);
        testing::await(
            f.store.saveLocalDraft(fieldsFor("A", "second", draft), AfterSave::StayLocal));
        testing::await(std::move(uploading));

        // The later text wins and stays local for the next run, while still taking version 8 from
        // the answer.
        QCOMPARE(f.store.drafts.size(), std::size_t(1));
        QCOMPARE(f.store.drafts[0].text("body"), QStringLiteral("second"));
        QVERIFY(f.store.drafts[0].isTrue("local"));
        QCOMPARE(f.store.drafts[0].integer("version"), 8);
    }

    void aDraftRemovedDuringARunIsSkipped() {
        StoreFixture f;
        f.server.replyWith("POST", "/api/native/drafts/", [](const SeenRequest& request) {
            return CannedReply{200, acceptedJson(request, 1), "application/json", 100ms};
        });
        // Each new save goes to the front, leaving A then B.
        testing::await(f.store.saveLocalDraft(fieldsFor("B", "b"), AfterSave::StayLocal));
        testing::await(f.store.saveLocalDraft(fieldsFor("A", "a"), AfterSave::StayLocal));
        auto uploading = f.store.uploadDrafts();
        f.store.drafts.pop_back(); // "B", still waiting its turn
        testing::await(std::move(uploading));
        // Only A was posted; the run does not post a draft that left the list while waiting.
        QCOMPARE(f.server.requestsTo("/api/native/drafts/").size(), std::size_t(1));
    }

    void sameContent_data() {
        QTest::addColumn<QJsonObject>("a");
        QTest::addColumn<QJsonObject>("b");
        QTest::addColumn<bool>("same");
        QJsonObject base{{"id", 1},
                         {"version", 1},
                         {"mailbox_id", 2},
                         {"recipient", "x"},
                         {"subject", "s"},
                         {"body", "b"},
                         {"updated_at", "2026-01-01T00:00:00Z"}};
        // Differs only in id, version, updated_at, local and reply_to_id, all of which
        // sameDraftContent must ignore.
        QJsonObject other = base;
        other["id"] = "u";
        other["version"] = 9;
        other["updated_at"] = "2027-01-01T00:00:00Z";
        other["local"] = true;
        other["reply_to_id"] = 4;
        QTest::newRow("bookkeeping differs") << base << other << true;
        // cc and html set to empty strings must equal their absence.
        QJsonObject emptyCc = base;
        emptyCc["cc"] = "";
        emptyCc["html"] = "";
        QTest::newRow("absent cc and html count as empty") << base << emptyCc << true;
        // Unlike cc and html, a missing subject is not the same as an empty one.
        QJsonObject emptySubject = base;
        emptySubject.remove("subject");
        QJsonObject blankSubject = base;
        blankSubject["subject"] = "";
        QTest::newRow("absent subject differs from empty") << emptySubject << blankSubject << false;
        QJsonObject otherBody = base;
        otherBody["body"] = "c";
        QTest::newRow("body differs") << base << otherBody << false;
        QJsonObject otherMailbox = base;
        otherMailbox["mailbox_id"] = 3;
        QTest::newRow("mailbox differs") << base << otherMailbox << false;
    }
    void sameContent() {
        QFETCH(QJsonObject, a);
        QFETCH(QJsonObject, b);
        QFETCH(bool, same);
        QCOMPARE(sameDraftContent(Record::fromJson(a), Record::fromJson(b)), same);
        // Checked both ways round, so the result must not depend on argument order.
        QCOMPARE(sameDraftContent(Record::fromJson(b), Record::fromJson(a)), same);
    }
};

QTEST_GUILESS_MAIN(TestDrafts)
#include "test_drafts.moc"
