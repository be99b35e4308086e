// What synchronisation relies on: bootstrap, paging of the archives that ends and never
// repeats, changes above a cursor, the long poll, preferences, and two users who cannot
// see each other's mail.
#include "tests/support/service_process.h"

#include <QElapsedTimer>
#include <QTest>

#include <future>
#include <set>

using tarnwick::testing::Reply;
using tarnwick::testing::ServiceProcess;

namespace {

// Drives one running service, started once with a demo account for Alex and a plain account for
// Bob, through its HTTP sync API and checks the replies. Every slot shares that process and the
// two login tokens made in initTestCase. QTest runs the slots in declaration order, so later slots
// see the mail and preferences that earlier ones left behind. pageThrough follows next_before
// cursors until a null one, and it feeds both the paging test and the changes test. The long-poll
// tests time their replies against the 2-second hold set by --wait-seconds.
const std::string kAlex = "alex@tarnwick.test";
const std::string kBob = "bob@tarnwick.test";

} // namespace

class ServiceSync : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void bootstrapListsMailboxRecords();
    void pagingEndsAndNeverRepeats_data();
    void pagingEndsAndNeverRepeats();
    void changesAreAscendingAndCapped();
    void waitAnswersAtOnceWhenMailIsThere();
    void waitWakesEarlyOnNewMail();
    void waitHoldsWithoutNews();
    void parkedWaitsDoNotBlockOtherRequests();
    void usersCannotSeeEachOthersMail_data();
    void usersCannotSeeEachOthersMail();
    void preferencesMerge();
    void pushRegistration();

private:
    std::vector<std::int64_t> pageThrough(const std::string& path, const std::string& key,
                                          nlohmann::json* records = nullptr);

    // The one service process shared by every slot, so its state carries over from slot to slot.
    ServiceProcess service_;
    // Login tokens from initTestCase. If either is empty, the verify there fails and the remaining
    // slots do not run.
    std::string alex_;
    std::string bob_;
};

void ServiceSync::initTestCase() {
    // 1300 demo messages give Alex many pages. --wait-seconds 2 sets the long-poll hold that the
    // timing bounds below (under 1800 ms, at least 1900 ms) are measured against. --test-controls
    // enables deliver(), which the wake-up test needs.
    QVERIFY(service_.start({"--demo-email", QString::fromStdString(kAlex), "--demo-password",
                            "alex-password-1", "--demo-messages", "1300", "--user",
                            "bob@tarnwick.test:bob-password-1", "--test-controls", "--wait-seconds",
                            "2"}));
    alex_ = service_.login(kAlex, "alex-password-1");
    bob_ = service_.login(kBob, "bob-password-1");
    QVERIFY(!alex_.empty() && !bob_.empty());
}

// Each of the six demo mailboxes must carry every field a client reads, with integer id and
// junk_unread. The mailboxes endpoint must return exactly the same array.
void ServiceSync::bootstrapListsMailboxRecords() {
    const Reply reply = service_.get("/api/native/bootstrap/", alex_);
    QCOMPARE(reply.status, 200);
    const auto& boxes = reply.json["mailboxes"];
    QCOMPARE(boxes.size(), std::size_t(6));
    for (const auto& box : boxes) {
        for (const char* key : {"id", "address", "provider", "label", "group", "signature",
                                "can_modify", "last_error", "junk_unread"}) {
            QVERIFY2(box.contains(key), key);
        }
        QVERIFY(box["id"].is_number_integer());
        QVERIFY(box["junk_unread"].is_number_integer());
    }
    // The first mailbox is the account's own address.
    QCOMPARE(boxes[0]["address"], kAlex);
    QCOMPARE(service_.get("/api/native/mailboxes/", alex_).json["mailboxes"], boxes);
}

// Walks a list newest first by sending each page's next_before back as before, collecting integer
// ids and, when records is given, every raw record. It returns an empty list on a non-200 reply,
// on a page without next_before, or after 100 pages with no null cursor, so callers that expect
// records fail instead of looping.
std::vector<std::int64_t> ServiceSync::pageThrough(const std::string& path, const std::string& key,
                                                   nlohmann::json* records) {
    std::vector<std::int64_t> ids;
    std::string cursor;
    for (int page = 0; page < 100; ++page) {
        // A path that already has a query gets the cursor with &, e.g.
        // /api/native/messages/?folder=archive&before=123. Others get ?before=123.
        const char joiner = path.find('?') == std::string::npos ? '?' : '&';
        const Reply reply =
            service_.get(cursor.empty() ? path : path + joiner + "before=" + cursor, alex_);
        if (reply.status != 200 || !reply.json.contains("next_before")) {
            return {};
        }
        for (const auto& record : reply.json[key]) {
            // Records without an integer id are still kept in records, but they add nothing to
            // ids.
            if (record["id"].is_number_integer()) {
                ids.push_back(record["id"].get<std::int64_t>());
            }
            if (records) {
                records->push_back(record);
            }
        }
        // A null next_before is the only successful end.
        if (reply.json["next_before"].is_null()) {
            return ids;
        }
        // The cursor is the JSON text of next_before, passed back as the server gave it.
        cursor = reply.json["next_before"].dump();
    }
    return {}; // never ended
}

// Rows with an empty folders list only get the non-empty and no-duplicate checks.
void ServiceSync::pagingEndsAndNeverRepeats_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("folders");
    QTest::newRow("synchronised") << "/api/native/messages/"
                                  << "messages" << QStringList{"inbox", "sent"};
    QTest::newRow("combined archive") << "/api/native/messages/?folder=archive"
                                      << "messages" << QStringList{"archive"};
    QTest::newRow("drafts") << "/api/native/drafts/"
                            << "drafts" << QStringList{};
}

void ServiceSync::pagingEndsAndNeverRepeats() {
    QFETCH(QString, path);
    QFETCH(QString, key);
    QFETCH(QStringList, folders);
    nlohmann::json records = nlohmann::json::array();
    const auto ids = pageThrough(path.toStdString(), key.toStdString(), &records);
    QVERIFY(!records.empty());
    // Equal sizes of the set and the list mean no id came back twice across pages.
    QCOMPARE(std::set<std::int64_t>(ids.begin(), ids.end()).size(), ids.size());
    if (folders.isEmpty()) {
        return;
    }
    QVERIFY(records.size() > 100); // more than one page for the archive
    // Read backwards, the ids must ascend, and duplicates are already excluded, so pages run
    // strictly newest id first.
    QVERIFY(std::is_sorted(ids.rbegin(), ids.rend()));
    for (const auto& record : records) {
        QVERIFY(folders.contains(QString::fromStdString(record["folder"].get<std::string>())));
        const std::string at = record["received_at"].get<std::string>();
        // Exactly 20 characters ending in Z is whole-second UTC such as 2024-02-29T13:45:10Z, with
        // no fraction or offset.
        QVERIFY(at.size() == 20 && at.back() == 'Z');
    }
}

// Checks that changes above a cursor come oldest first, at most 100 per reply, and continue from
// the last id returned.
void ServiceSync::changesAreAscendingAndCapped() {
    const auto synced = pageThrough("/api/native/messages/", "messages");
    QVERIFY(synced.size() > 250);
    // Newest first, so synced[150] has the ids at indices 0 to 149 above it. Changes must return
    // 100 of them ascending, then the other 50, then none above the newest id.
    const std::int64_t cursor = synced[150]; // newest first: 150 messages lie above it
    const Reply first = service_.get("/api/native/changes/?after=" + std::to_string(cursor), alex_);
    QCOMPARE(first.status, 200);
    QCOMPARE(first.json["messages"].size(), std::size_t(100));
    std::int64_t previous = cursor;
    for (const auto& message : first.json["messages"]) {
        // Each id must be strictly above the one before, starting from the cursor.
        QVERIFY(message["id"].get<std::int64_t>() > previous);
        previous = message["id"].get<std::int64_t>();
    }
    const Reply second =
        service_.get("/api/native/changes/?after=" + std::to_string(previous), alex_);
    // 150 above the cursor minus 100 in the first reply leaves 50.
    QCOMPARE(second.json["messages"].size(), std::size_t(50));
    const Reply none =
        service_.get("/api/native/changes/?after=" + std::to_string(synced.front()), alex_);
    QCOMPARE(none.json["messages"].size(), std::size_t(0));
}

// Mail already exists above id 0, so the poll must return at once, well inside the 2-second hold.
void ServiceSync::waitAnswersAtOnceWhenMailIsThere() {
    QElapsedTimer timer;
    timer.start();
    const Reply reply = service_.get("/api/native/wait/?after=0", alex_);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json["new"], true);
    QVERIFY(timer.elapsed() < 1000);
}

void ServiceSync::waitWakesEarlyOnNewMail() {
    // Start from Bob's newest id, or 0 if he has none, so only mail delivered below counts as new.
    const nlohmann::json changes = service_.allChanges(bob_);
    const std::int64_t after = changes.empty() ? 0 : changes.back()["id"].get<std::int64_t>();
    QElapsedTimer timer;
    timer.start();
    // The poll runs on another thread. Capturing by reference holds because waiting.get() joins it
    // before the method returns.
    auto waiting = std::async(std::launch::async, [&] {
        return service_.get("/api/native/wait/?after=" + std::to_string(after), bob_);
    });
    // Gives the request time to park on the server before delivery, so the reply tests waking
    // rather than an immediate answer.
    QTest::qWait(300);
    const std::int64_t id = service_.deliver({{"to", kBob},
                                              {"sender", "Jane Doe <jane@example.com>"},
                                              {"subject", "Hello"},
                                              {"body", "Are you there?"}});
    QVERIFY(id > after);
    const Reply reply = waiting.get();
    QCOMPARE(reply.json["new"], true);
    // Under 1800 ms shows the poll returned on delivery, not at the end of its 2000 ms hold.
    QVERIFY2(timer.elapsed() < 1800, "the long poll waited for its full hold");
}

void ServiceSync::waitHoldsWithoutNews() {
    const nlohmann::json changes = service_.allChanges(bob_);
    const std::int64_t after = changes.empty() ? 0 : changes.back()["id"].get<std::int64_t>();
    QElapsedTimer timer;
    timer.start();
    const Reply reply = service_.get("/api/native/wait/?after=" + std::to_string(after), bob_);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json["new"], false);
    // At least 1900 ms means the full 2-second hold ran, with 100 ms of margin.
    QVERIFY(timer.elapsed() >= 1900);
}

void ServiceSync::parkedWaitsDoNotBlockOtherRequests() {
    // back() needs Bob to have at least one message. He gets one from the wake-up slot, which runs
    // earlier.
    const std::int64_t after = service_.allChanges(bob_).back()["id"].get<std::int64_t>();
    std::vector<std::future<Reply>> parked;
    // Twelve polls with nothing new, each parked for the full hold.
    for (int i = 0; i < 12; ++i) {
        parked.push_back(std::async(std::launch::async, [&] {
            return service_.get("/api/native/wait/?after=" + std::to_string(after), bob_);
        }));
    }
    QTest::qWait(200);
    QElapsedTimer timer;
    timer.start();
    // Alex's bootstrap must answer within 1 s while all twelve are still parked.
    QCOMPARE(service_.get("/api/native/bootstrap/", alex_).status, 200);
    QVERIFY(timer.elapsed() < 1000);
    // Each parked poll still ends with 200 once its hold runs out.
    for (auto& wait : parked) {
        QCOMPARE(wait.get().status, 200);
    }
}

void ServiceSync::usersCannotSeeEachOthersMail_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path"); // {m} message id, {b} mailbox id
    QTest::newRow("message") << "GET"
                             << "/api/native/messages/{m}/";
    QTest::newRow("state") << "POST"
                           << "/api/native/messages/{m}/state/";
    QTest::newRow("action") << "POST"
                            << "/api/native/messages/{m}/action/";
    QTest::newRow("undo") << "POST"
                          << "/api/native/messages/{m}/undo/";
    QTest::newRow("snooze") << "POST"
                            << "/api/native/messages/{m}/snooze/";
    QTest::newRow("attachments") << "GET"
                                 << "/api/native/messages/{m}/attachments/";
    QTest::newRow("folders") << "GET"
                             << "/api/native/mailboxes/{b}/folders/";
    QTest::newRow("browse") << "GET"
                            << "/api/native/mailboxes/{b}/browse/";
    QTest::newRow("mailbox") << "PATCH"
                             << "/api/native/mailboxes/{b}/";
    QTest::newRow("remove mailbox") << "DELETE"
                                    << "/api/native/mailboxes/{b}/";
}

void ServiceSync::usersCannotSeeEachOthersMail() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    // Alex's message and mailbox ids exist, but for Bob they must look exactly like ids
    // that exist for nobody.
    const std::int64_t alexMessage =
        service_.get("/api/native/messages/", alex_).json["messages"][0]["id"];
    // Index 1 picks a mailbox other than the first, which holds the account's own address.
    const std::int64_t alexMailbox =
        service_.get("/api/native/bootstrap/", alex_).json["mailboxes"][1]["id"];
    // One body carries the fields for state, action, snooze and mailbox edits, so the same request
    // serves every POST and PATCH row.
    const nlohmann::json body = {
        {"is_read", true}, {"action", "archive"}, {"until", nullptr}, {"group", "Mine"}};
    const auto call = [&](std::int64_t message, std::int64_t mailbox) {
        std::string p = path.toStdString();
        // Replaces the three-character placeholder at the first brace with the id. For message
        // 1234, /api/native/messages/{m}/state/ becomes /api/native/messages/1234/state/.
        p.replace(p.find('{'), 3, std::to_string(path.contains("{m}") ? message : mailbox));
        // Any method not named here, such as POST, goes through post().
        return method == "GET"      ? service_.get(p, bob_)
               : method == "PATCH"  ? service_.patch(p, body, bob_)
               : method == "DELETE" ? service_.del(p, bob_)
                                    : service_.post(p, body, bob_);
    };
    const Reply foreign = call(alexMessage, alexMailbox);
    const Reply missing = call(99999999, 99999999);
    QCOMPARE(foreign.status, 404);
    // Comparing bodies, not just statuses, means the reply gives no hint that Alex's id exists.
    QCOMPARE(foreign.body, missing.body);
    // And nothing changed for Alex.
    QCOMPARE(
        service_.get("/api/native/messages/" + std::to_string(alexMessage) + "/", alex_).status,
        200);
    QCOMPARE(service_.get("/api/native/bootstrap/", alex_).json["mailboxes"].size(),
             std::size_t(6));
}

void ServiceSync::preferencesMerge() {
    // Bob starts with an empty object, since no earlier slot sets his preferences.
    QCOMPARE(service_.get("/api/native/preferences/", bob_).json["preferences"],
             nlohmann::json::object());
    const Reply first = service_.patch(
        "/api/native/preferences/",
        {{"account_grouping", "provider"}, {"translate_languages", {"German", "Arabic"}}}, bob_);
    QCOMPARE(first.status, 200);
    // The second PATCH names only translate_to, yet the reply keeps both earlier keys, so patches
    // merge into the stored object rather than replace it.
    const Reply second =
        service_.patch("/api/native/preferences/", {{"translate_to", "German"}}, bob_);
    const nlohmann::json expected = {{"account_grouping", "provider"},
                                     {"translate_languages", {"German", "Arabic"}},
                                     {"translate_to", "German"}};
    QCOMPARE(second.json["preferences"], expected);
    QCOMPARE(service_.get("/api/native/preferences/", bob_).json["preferences"], expected);
    // Alex's preferences stay empty, so they are kept per user.
    QCOMPARE(service_.get("/api/native/preferences/", alex_).json["preferences"],
             nlohmann::json::object());
    // A POST with a non-JSON body gets 404, and a JSON array sent by PATCH is refused with 400.
    QCOMPARE(service_.postRaw("/api/native/preferences/", "x", bob_).status, 404);
    QCOMPARE(service_.patch("/api/native/preferences/", nlohmann::json::array(), bob_).status, 400);
}

void ServiceSync::pushRegistration() {
    QCOMPARE(service_.post("/api/native/push/", {{"platform", "android"}, {"token", "abc"}}, bob_)
                 .status,
             200);
    // A registration without a token is refused with 400.
    QCOMPARE(service_.post("/api/native/push/", {{"platform", "android"}}, bob_).status, 400);
}

QTEST_GUILESS_MAIN(ServiceSync)
#include "test_service_sync.moc"
