// Drafts with versions and conflicts, sending now (to the service's own mailboxes and to
// the outside), sending with attachments, and scheduled sending.
#include "tests/support/service_process.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>

using tarnwick::testing::Reply;
using tarnwick::testing::ServiceProcess;

namespace {

// Runs the service as a separate process with two users, Dan and Eve, and drives its draft and
// send endpoints over HTTP, checking the JSON replies. initTestCase starts the process and logs
// both users in; every later test reuses that one process and those tokens, and nothing resets
// state between tests. Drafts are saved with a version that the service raises by one on each
// save. Sending names a draft id and the version the client believes is current. Results are read
// back through the users' change feeds with allChanges, with Eve as the internal recipient and as
// a user who must not see or act on Dan's drafts.
const std::string kDan = "dan@tarnwick.test";
const std::string kEve = "eve@tarnwick.test";

// Returns the first element whose "id" equals id under JSON equality, so a numeric id never
// matches a string one; returns JSON null when none matches, which callers test with is_null().
nlohmann::json findById(const nlohmann::json& list, const nlohmann::json& id) {
    for (const auto& item : list) {
        if (item["id"] == id) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

// Each private slot is one QtTest case, run in declaration order against the shared service_; each
// slot ending in _data supplies the rows for the slot of the same name.
class ServiceDrafts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void versionsAndConflict();
    void draftIdsMustBeUsable_data();
    void draftIdsMustBeUsable();
    void sendNowFilesSentAndDeliversInternally();
    void sendRefusesStaleOrIncompleteDrafts();
    void sendWithAttachments();
    void scheduledSendingHappensWhenDue();

private:
    // Returns the stored draft from the reply, or a null JSON for any status other than 200, so a
    // failed save only shows up in later comparisons.
    nlohmann::json saveDraft(const nlohmann::json& draft);
    // Fetches the bootstrap reply again on each call and takes the id of Dan's first mailbox.
    std::int64_t danMailbox();

    ServiceProcess service_;
    // Session tokens from login; both are checked once in initTestCase and used by every test
    // after it.
    std::string dan_;
    std::string eve_;
};

void ServiceDrafts::initTestCase() {
    QVERIFY(service_.start({"--user", "dan@tarnwick.test:dan-password-1", "--user",
                            "eve@tarnwick.test:eve-password-1", "--test-controls"}));
    dan_ = service_.login(kDan, "dan-password-1");
    eve_ = service_.login(kEve, "eve-password-1");
    // A failed QVERIFY in initTestCase stops the run before any test uses an empty token.
    QVERIFY(!dan_.empty() && !eve_.empty());
}

std::int64_t ServiceDrafts::danMailbox() {
    return service_.get("/api/native/bootstrap/", dan_).json["mailboxes"][0]["id"];
}

nlohmann::json ServiceDrafts::saveDraft(const nlohmann::json& draft) {
    const Reply reply = service_.post("/api/native/drafts/", draft, dan_);
    return reply.status == 200 ? reply.json["draft"] : nlohmann::json();
}

// Traces the version rule: saving version 0 stores 1, saving 1 stores 2, and a second save of 1 is
// refused with 409.
void ServiceDrafts::versionsAndConflict() {
    const std::string id = "2f1c9a4e-6b7d-4c1e-9a2b-3c4d5e6f7a8b";
    nlohmann::json draft = {{"id", id},
                            {"version", 0},
                            {"mailbox_id", danMailbox()},
                            {"recipient", "x@example.com"},
                            {"cc", ""},
                            {"bcc", ""},
                            {"reply_to_id", nullptr},
                            {"subject", "First"},
                            {"body", "one"},
                            {"html", ""},
                            {"updated_at", "2030-01-01T00:00:00.000Z"},
                            {"local", true}};
    const nlohmann::json stored = saveDraft(draft);
    QCOMPARE(stored["id"], id); // the device's UUID is kept
    QCOMPARE(stored["version"], 1);
    // The client-side "local" flag is neither stored nor echoed back.
    QVERIFY(!stored.contains("local"));

    draft["version"] = 1;
    draft["body"] = "two";
    QCOMPARE(saveDraft(draft)["version"], 2);

    // Another device still holds version 1.
    draft["version"] = 1;
    draft["body"] = "from the other device";
    // The stale save is refused, and the reply carries the stored draft, which is still at version
    // 2 with body "two".
    const Reply conflict = service_.post("/api/native/drafts/", draft, dan_);
    QCOMPARE(conflict.status, 409);
    QCOMPARE(conflict.json["current"]["version"], 2);
    QCOMPARE(conflict.json["current"]["body"], "two");

    const Reply list = service_.get("/api/native/drafts/", dan_);
    QCOMPARE(list.status, 200);
    // A null next_before means the whole draft list came back in one page.
    QVERIFY(list.json["next_before"].is_null());
    const auto listed = findById(list.json["drafts"], id);
    QCOMPARE(listed["body"], "two");
    // Every field saved above must come back in the listing, and QVERIFY2 names the missing key if
    // one is absent.
    for (const char* key : {"version", "mailbox_id", "recipient", "cc", "bcc", "reply_to_id",
                            "subject", "body", "html", "updated_at"}) {
        QVERIFY2(listed.contains(key), key);
    }
    // Drafts belong to one user, so Eve's list has none of Dan's.
    QVERIFY(service_.get("/api/native/drafts/", eve_).json["drafts"].empty());
}

void ServiceDrafts::draftIdsMustBeUsable_data() {
    QTest::addColumn<QByteArray>("body");
    // Each row is a body the service must refuse with 400: a missing id, an empty id, an object
    // id, and a body that is not JSON.
    QTest::newRow("no id") << QByteArray(R"({"subject":"x"})");
    QTest::newRow("empty id") << QByteArray(R"({"id":""})");
    QTest::newRow("object id") << QByteArray(R"({"id":{"a":1}})");
    QTest::newRow("not json") << QByteArray("subject=x");
}

void ServiceDrafts::draftIdsMustBeUsable() {
    QFETCH(QByteArray, body);
    // The body goes through postRaw as a plain string, which lets the last row carry a body that
    // is not JSON.
    QCOMPARE(service_.postRaw("/api/native/drafts/", body.toStdString(), dan_).status, 400);
}

void ServiceDrafts::sendNowFilesSentAndDeliversInternally() {
    const nlohmann::json draft =
        saveDraft({{"id", "send-now-1"},
                   {"version", 0},
                   {"mailbox_id", danMailbox()},
                   {"recipient", "Eve <eve@tarnwick.test>, outside@example.com"},
                   {"cc", ""},
                   {"bcc", kDan}, // a copy to oneself arrives through the inbox
                   {"subject", "Lunch?"},
                   {"body", "Noon at the usual place."},
                   {"html", ""},
                   {"reply_to_id", nullptr}});
    // Eve's count is taken before sending, so the check afterwards is relative and unaffected by
    // mail from earlier tests.
    const std::int64_t eveBefore = service_.allChanges(eve_).size();
    // The send names the version just stored, which is 1 after one save from version 0.
    const Reply sent = service_.post("/api/native/send/",
                                     {{"id", "send-now-1"}, {"version", draft["version"]}}, dan_);
    QCOMPARE(sent.status, 200);
    // value() falls back to false, so a reply with no "scheduled" key also counts as an immediate
    // send.
    QVERIFY(sent.json.value("scheduled", false) == false);

    QVERIFY(
        findById(service_.get("/api/native/drafts/", dan_).json["drafts"], "send-now-1").is_null());
    // Each bool adds 0 or 1, so these counters tally Dan's copies of this test's subject by
    // folder.
    int inSent = 0;
    int inInbox = 0;
    for (const auto& message : service_.allChanges(dan_)) {
        if (message["subject"] == "Lunch?") {
            inSent += message["folder"] == "sent";
            inInbox += message["folder"] == "inbox";
            QVERIFY(message["sender"].get<std::string>().find(kDan) != std::string::npos);
        }
    }
    QCOMPARE(inSent, 1);
    QCOMPARE(inInbox, 1);
    const auto eveMail = service_.allChanges(eve_);
    // Eve gains exactly one message; back() is taken to be the one just sent.
    QCOMPARE(std::int64_t(eveMail.size()), eveBefore + 1);
    QCOMPARE(eveMail.back()["subject"], "Lunch?");
    QCOMPARE(eveMail.back()["folder"], "inbox");
    QCOMPARE(eveMail.back()["is_read"], false);
    // Bcc stays hidden from the other recipients.
    QVERIFY(eveMail.back().dump().find("bcc") == std::string::npos);
}

// Traces the send checks: a stale version gives 409 with the current draft, an empty recipient
// gives 400, an unknown id gives 404, and Eve gets the same 404 even though she sends the correct
// version 2.
void ServiceDrafts::sendRefusesStaleOrIncompleteDrafts() {
    saveDraft({{"id", "stale-1"},
               {"version", 0},
               {"mailbox_id", danMailbox()},
               {"recipient", "eve@tarnwick.test"},
               {"subject", "v1"},
               {"body", ""}});
    saveDraft({{"id", "stale-1"},
               {"version", 1},
               {"mailbox_id", danMailbox()},
               {"recipient", "eve@tarnwick.test"},
               {"subject", "v2"},
               {"body", ""}});
    const Reply stale =
        service_.post("/api/native/send/", {{"id", "stale-1"}, {"version", 1}}, dan_);
    QCOMPARE(stale.status, 409);
    QVERIFY(stale.json["error"].is_string());
    QCOMPARE(stale.json["current"]["subject"], "v2");

    saveDraft({{"id", "nobody-1"},
               {"version", 0},
               {"mailbox_id", danMailbox()},
               {"recipient", ""},
               {"subject", "x"},
               {"body", ""}});
    // Version 1 matches the stored draft here, so the 400 comes from the empty recipient and not
    // from a conflict.
    QCOMPARE(service_.post("/api/native/send/", {{"id", "nobody-1"}, {"version", 1}}, dan_).status,
             400);
    QCOMPARE(service_.post("/api/native/send/", {{"id", "missing-1"}, {"version", 1}}, dan_).status,
             404);
    // Eve cannot send Dan's draft.
    QCOMPARE(service_.post("/api/native/send/", {{"id", "stale-1"}, {"version", 2}}, eve_).status,
             404);
}

// Each attachment carries a name, a type and base64 data; invalid data refuses the whole send.
void ServiceDrafts::sendWithAttachments() {
    saveDraft({{"id", "files-1"},
               {"version", 0},
               {"mailbox_id", danMailbox()},
               {"recipient", kEve},
               {"subject", "Slides"},
               {"body", "Attached."}});
    const Reply badData = service_.post(
        "/api/native/send/",
        {{"id", "files-1"},
         {"version", 1},
         {"attachments", {{{"name", "a.txt"}, {"type", "text/plain"}, {"data", "***"}}}}},
        dan_);
    // The refused send leaves the draft at version 1, which is why the next request can still send
    // it with that version.
    QCOMPARE(badData.status, 400);
    const Reply sent = service_.post(
        "/api/native/send/",
        {{"id", "files-1"},
         {"version", 1},
         {"attachments",
          {{{"name", "../notes.txt"}, {"type", "text/plain"}, {"data", "aGVsbG8="}}}}},
        dan_);
    QCOMPARE(sent.status, 200);
    const auto eveMail = service_.allChanges(eve_);
    const auto& received = eveMail.back();
    QCOMPARE(received["subject"], "Slides");
    QCOMPARE(received["has_attachments"], true);
    // The attachment list is read by Eve, the recipient, through the received message's numeric
    // id.
    const Reply files =
        service_.get("/api/native/messages/" + std::to_string(received["id"].get<std::int64_t>()) +
                         "/attachments/",
                     eve_);
    QCOMPARE(files.json["attachments"].size(), std::size_t(1));
    QCOMPARE(files.json["attachments"][0]["name"], "..notes.txt"); // no folders in names
    // The size is the count of decoded bytes, 5, rather than the 8 characters of the encoded data.
    QCOMPARE(files.json["attachments"][0]["size"], 5);
}

// Schedules a send about two seconds ahead, then polls Eve's mail until it arrives.
void ServiceDrafts::scheduledSendingHappensWhenDue() {
    saveDraft({{"id", "later-1"},
               {"version", 0},
               {"mailbox_id", danMailbox()},
               {"recipient", kEve},
               {"subject", "Scheduled"},
               {"body", "Sent by the service."}});
    // Qt::ISODate drops milliseconds, so the due time is truncated to whole seconds and lies
    // between one and two seconds ahead; the service must echo this exact string.
    const auto now = QDateTime::currentDateTimeUtc().addSecs(2);
    const std::string sendAt = now.toString(Qt::ISODate).toStdString();
    const Reply scheduled = service_.post(
        "/api/native/send/", {{"id", "later-1"}, {"version", 1}, {"send_at", sendAt}}, dan_);
    QCOMPARE(scheduled.status, 200);
    QCOMPARE(scheduled.json["scheduled"], true);
    QCOMPARE(scheduled.json["draft"]["send_at"], sendAt);
    const auto listed =
        findById(service_.get("/api/native/drafts/", dan_).json["drafts"], "later-1");
    QCOMPARE(listed["send_at"], sendAt);

    QElapsedTimer timer;
    timer.start();
    bool arrived = false;
    // Polls every 250 ms for up to 8 s, looking only at Eve's newest message.
    while (!arrived && timer.elapsed() < 8000) {
        QTest::qWait(250);
        const auto mail = service_.allChanges(eve_);
        arrived = !mail.empty() && mail.back()["subject"] == "Scheduled";
    }
    QVERIFY(arrived);
    // Because of the truncation above, the due time can be as little as one second away, so one
    // second is the lower bound checked.
    QVERIFY(timer.elapsed() >= 1000); // not before its time
    QVERIFY(
        findById(service_.get("/api/native/drafts/", dan_).json["drafts"], "later-1").is_null());
}

QTEST_GUILESS_MAIN(ServiceDrafts)
#include "test_service_drafts.moc"
