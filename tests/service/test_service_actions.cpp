// Acting on one message: read and flag state, moves with undo and new ids, snoozing, the
// full record with its HTML, attachments with signed links, and mailboxes the service may
// no longer change.
#include "tests/support/service_process.h"

#include <QTest>

#include <set>

using tarnwick::testing::Reply;
using tarnwick::testing::ServiceProcess;

namespace {

// Drives a running service over HTTP to check what one message's endpoints do: read and flag
// state, moves out of the inbox and the undo that restores a message under a new id, moves into a
// named folder, snoozing, the full message record, attachment listings with signed download links,
// and the 409 answer for a mailbox the service may not change. initTestCase starts the service and
// logs in two accounts once, and every test reuses those tokens. Each test delivers its own
// message rather than reusing mail from another test.
const std::string kCara = "cara@tarnwick.test";
const std::string kDemo = "demo@tarnwick.test";

// Builds the per-message route with a trailing slash either way: messagePath(5) gives
// "/api/native/messages/5/" and messagePath(5, "state/") gives "/api/native/messages/5/state/", so
// rest must carry its own trailing slash.
std::string messagePath(std::int64_t id, const std::string& rest = "") {
    return "/api/native/messages/" + std::to_string(id) + "/" + rest;
}

} // namespace

// Every test talks to the one service process held in service_, so tests share its mailboxes and
// id counter.
class ServiceActions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fullMessageCarriesHtml();
    void stateChangesReadAndFlag();
    void stateRejectsEmptyOrWrongBodies_data();
    void stateRejectsEmptyOrWrongBodies();
    void moveOutAndUndoGivesANewId_data();
    void moveOutAndUndoGivesANewId();
    void moveToAUserFolder();
    void unknownActionsAndFolders();
    void readOnlyMailboxAsksToReconnect();
    void snoozeAndUnsnooze();
    void attachmentLinksWorkWithoutTokenAndAreSigned();

private:
    // Delivers a plain-text message to the first account and returns the id the service gave it.
    std::int64_t deliverPlain(const std::string& subject);
    // Ids of every message the first account receives through the change feed, used to check
    // whether a message is still in the synchronised set.
    std::set<std::int64_t> syncedIds();

    ServiceProcess service_;
    // Login tokens, filled once in initTestCase and empty until then.
    std::string cara_;
    std::string demo_;
};

void ServiceActions::initTestCase() {
    // Starts one ordinary user and a demo account seeded with 150 messages; --test-controls is
    // passed because the tests deliver mail through the service.
    QVERIFY(service_.start({"--user", "cara@tarnwick.test:cara-password-1", "--demo-email",
                            QString::fromStdString(kDemo), "--demo-password", "demo-password-1",
                            "--demo-messages", "150", "--test-controls"}));
    cara_ = service_.login(kCara, "cara-password-1");
    demo_ = service_.login(kDemo, "demo-password-1");
    // Either token being empty means the login failed and no later test could authenticate.
    QVERIFY(!cara_.empty() && !demo_.empty());
}

std::int64_t ServiceActions::deliverPlain(const std::string& subject) {
    // The display name holds a comma inside quotes, so the service must parse the sender as one
    // address.
    return service_.deliver({{"to", kCara},
                             {"sender", "\"Doe, Jane\" <jane@example.com>"},
                             {"subject", subject},
                             {"body", "Plain text of " + subject}});
}

std::set<std::int64_t> ServiceActions::syncedIds() {
    std::set<std::int64_t> ids;
    for (const auto& message : service_.allChanges(cara_)) {
        // Every listed message is expected to carry an integer id; get<std::int64_t>() throws if
        // one does not.
        ids.insert(message["id"].get<std::int64_t>());
    }
    return ids;
}

void ServiceActions::fullMessageCarriesHtml() {
    // Delivered with both a plain and an HTML part, so the full record must report has_html and
    // return the HTML.
    const std::int64_t id = service_.deliver({{"to", kCara},
                                              {"sender", "news@example.com"},
                                              {"subject", "Issue 1"},
                                              {"body", "Plain version"},
                                              {"html", "<h1>Issue 1</h1>"}});
    const Reply reply = service_.get(messagePath(id), cara_);
    QCOMPARE(reply.status, 200);
    const auto& message = reply.json["message"];
    QCOMPARE(message["html"], "<h1>Issue 1</h1>");
    QCOMPARE(message["has_html"], true);
    QCOMPARE(message["sender"], "news@example.com");
    QCOMPARE(message["folder"], "inbox");
    QCOMPARE(message["is_read"], false);
    // Besides the values compared above, the full record must contain each of these keys, whatever
    // their values.
    for (const char* key : {"id", "mailbox_id", "address", "thread", "subject", "recipients", "cc",
                            "preview", "body", "has_attachments", "received_at", "flagged"}) {
        QVERIFY2(message.contains(key), key);
    }
    // The synchronised lists carry "has_html" but never the HTML itself.
    for (const auto& listed : service_.allChanges(cara_)) {
        QVERIFY(!listed.contains("html"));
    }
}

void ServiceActions::stateChangesReadAndFlag() {
    const std::int64_t id = deliverPlain("State");
    // Only is_read is sent, so flagged must stay at its default of false.
    const Reply reply = service_.post(messagePath(id, "state/"), {{"is_read", true}}, cara_);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json["provider"], "tarnwick");
    auto message = service_.get(messagePath(id), cara_).json["message"];
    QCOMPARE(message["is_read"], true);
    QCOMPARE(message["flagged"], false);
    // Both fields in one body: the flag is set and the message is marked unread again.
    QCOMPARE(
        service_.post(messagePath(id, "state/"), {{"flagged", true}, {"is_read", false}}, cara_)
            .status,
        200);
    message = service_.get(messagePath(id), cara_).json["message"];
    QCOMPARE(message["is_read"], false);
    QCOMPARE(message["flagged"], true);
}

// Three bodies the state endpoint must reject with 400: no field at all, a string where a bool is
// needed, and text that is not JSON.
void ServiceActions::stateRejectsEmptyOrWrongBodies_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("text instead of bool") << QByteArray(R"({"is_read":"true"})");
    QTest::newRow("not json") << QByteArray("is_read=1");
}

void ServiceActions::stateRejectsEmptyOrWrongBodies() {
    QFETCH(QByteArray, body);
    const std::int64_t id = deliverPlain("Bad state");
    // postRaw sends the bytes unchanged, so the non-JSON row reaches the service as it is.
    const Reply reply = service_.postRaw(messagePath(id, "state/"), body.toStdString(), cara_);
    QCOMPARE(reply.status, 400);
    QVERIFY(reply.json["error"].is_string());
}

// Each action is paired with the folder the message should land in; delete goes to trash rather
// than to a folder named after the action.
void ServiceActions::moveOutAndUndoGivesANewId_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("folder"); // where the message then lies
    QTest::newRow("archive") << "archive"
                             << "archive";
    QTest::newRow("delete") << "delete"
                            << "trash";
    QTest::newRow("junk") << "junk"
                          << "junk";
}

void ServiceActions::moveOutAndUndoGivesANewId() {
    QFETCH(QString, action);
    QFETCH(QString, folder);
    const std::int64_t id = deliverPlain("Move " + action.toStdString());
    const Reply moved =
        service_.post(messagePath(id, "action/"), {{"action", action.toStdString()}}, cara_);
    QCOMPARE(moved.status, 200);
    // A move out of the inbox must say that it can be undone.
    QCOMPARE(moved.json["undo"], true);
    // Once moved, the message drops out of the synchronised set but can still be fetched by its
    // id, which shows its new folder.
    QVERIFY(!syncedIds().contains(id));
    const auto out = service_.get(messagePath(id), cara_).json["message"];
    QCOMPARE(out["folder"], folder.toStdString());

    // Delivered after the move, so its id is above the moved message's id and is the highest one
    // the user has when undo runs.
    const std::int64_t highest = service_.deliver(
        {{"to", kCara}, {"sender", "a@example.com"}, {"subject", "later"}, {"body", "x"}});
    // Undo takes an empty body.
    const Reply undone = service_.postRaw(messagePath(id, "undo/"), "", cara_);
    QCOMPARE(undone.status, 200);
    const auto& back = undone.json["message"];
    QCOMPARE(back["folder"], "inbox");
    QCOMPARE(back["subject"], "Move " + action.toStdString());
    // Back in the synchronised set with an id above every id the user had, so a client
    // that asks for changes above its newest id sees it.
    const std::int64_t newId = back["id"];
    QVERIFY(newId > highest);
    const auto above = service_.get("/api/native/changes/?after=" + std::to_string(highest), cara_);
    QCOMPARE(above.json["messages"].size(), std::size_t(1));
    QCOMPARE(above.json["messages"][0]["id"], newId);
    // After undo the old id no longer resolves, so a client must switch to the id the undo reply
    // returns.
    QCOMPARE(service_.get(messagePath(id), cara_).status, 404); // the old id is gone
}

void ServiceActions::moveToAUserFolder() {
    // Assumes the first mailbox in the bootstrap list is the demo account's own one and that it
    // offers a folder named Receipts.
    const auto boxes = service_.get("/api/native/bootstrap/", demo_).json["mailboxes"];
    const nlohmann::json& own = boxes[0];
    const Reply folders = service_.get(
        "/api/native/mailboxes/" + std::to_string(own["id"].get<std::int64_t>()) + "/folders/",
        demo_);
    QCOMPARE(folders.status, 200);
    std::string receipts;
    for (const auto& folder : folders.json["folders"]) {
        // Folder ids are strings, not numbers, so the id is moved as a string in the move request.
        QVERIFY(folder["id"].is_string() && folder["name"].is_string());
        if (folder["name"] == "Receipts") {
            receipts = folder["id"];
        }
    }
    QVERIFY(!receipts.empty());
    const std::int64_t id = service_.deliver(
        {{"to", kDemo}, {"sender", "shop@example.com"}, {"subject", "Order"}, {"body", "Thanks"}});
    const Reply moved = service_.post(messagePath(id, "action/"),
                                      {{"action", "move"}, {"folder", receipts}}, demo_);
    QCOMPARE(moved.status, 200);
    // The message then reports the folder kind "custom", not the folder's name.
    QCOMPARE(service_.get(messagePath(id), demo_).json["message"]["folder"], "custom");
}

void ServiceActions::unknownActionsAndFolders() {
    const std::int64_t id = deliverPlain("Unknown");
    // Three refusals with 400: an unknown action, a move to a folder that does not exist, and a
    // body with no action.
    QCOMPARE(service_.post(messagePath(id, "action/"), {{"action", "explode"}}, cara_).status, 400);
    QCOMPARE(
        service_.post(messagePath(id, "action/"), {{"action", "move"}, {"folder", "Nope"}}, cara_)
            .status,
        400);
    QCOMPARE(service_.post(messagePath(id, "action/"), nlohmann::json::object(), cara_).status,
             400);
    // None of the refused requests may have moved the message out of the synchronised set.
    QVERIFY(syncedIds().contains(id));
}

void ServiceActions::readOnlyMailboxAsksToReconnect() {
    const auto boxes = service_.get("/api/native/bootstrap/", demo_).json["mailboxes"];
    nlohmann::json readOnly;
    // Keeps the last mailbox with can_modify false; if none exists, readOnly stays null and the
    // check below fails.
    for (const auto& box : boxes) {
        if (box["can_modify"] == false) {
            readOnly = box;
        }
    }
    QVERIFY(readOnly.is_object());
    const std::int64_t mailboxId = readOnly["id"];
    const std::int64_t id = service_.deliver({{"to", readOnly["address"]},
                                              {"sender", "boss@example.com"},
                                              {"subject", "Read only"},
                                              {"body", "x"}});
    const Reply moved = service_.post(messagePath(id, "action/"), {{"action", "archive"}}, demo_);
    // 409 with reconnect true and the mailbox id tells the client which mailbox to connect again.
    QCOMPARE(moved.status, 409);
    QCOMPARE(moved.json["reconnect"], true);
    QCOMPARE(moved.json["mailbox_id"], mailboxId);
    QVERIFY(moved.json["error"].is_string());
    // The refused archive must leave the message in the inbox.
    QCOMPARE(service_.get(messagePath(id), demo_).json["message"]["folder"], "inbox");

    // Listing that mailbox's folders is refused with the same reconnect answer.
    const Reply folders =
        service_.get("/api/native/mailboxes/" + std::to_string(mailboxId) + "/folders/", demo_);
    QCOMPARE(folders.status, 409);
    QCOMPARE(folders.json["reconnect"], true);

    // The read state is the service's own record: kept, with the hint to reconnect.
    const Reply state = service_.post(messagePath(id, "state/"), {{"is_read", true}}, demo_);
    QCOMPARE(state.status, 200);
    // The state change still succeeds with 200, but provider reads "reconnect" where an ordinary
    // mailbox gives "tarnwick".
    QCOMPARE(state.json["provider"], "reconnect");
    QCOMPARE(service_.get(messagePath(id), demo_).json["message"]["is_read"], true);
}

void ServiceActions::snoozeAndUnsnooze() {
    const std::int64_t id = deliverPlain("Snooze");
    const Reply snoozed =
        service_.post(messagePath(id, "snooze/"), {{"until", "2031-05-01T08:00:00Z"}}, cara_);
    QCOMPARE(snoozed.status, 200);
    auto message = service_.get(messagePath(id), cara_).json["message"];
    QCOMPARE(message["snoozed_until"], "2031-05-01T08:00:00Z");
    // Snoozing only sets a time; it does not remove the message from the synchronised set.
    QVERIFY(syncedIds().contains(id)); // snoozed mail stays in the inbox
    // A null until clears the snooze.
    QCOMPARE(service_.post(messagePath(id, "snooze/"), {{"until", nullptr}}, cara_).status, 200);
    message = service_.get(messagePath(id), cara_).json["message"];
    // A cleared snooze may either drop the key or set it to null.
    QVERIFY(!message.contains("snoozed_until") || message["snoozed_until"].is_null());
    // A value that is not a timestamp is refused with 400.
    QCOMPARE(service_.post(messagePath(id, "snooze/"), {{"until", "tomorrow"}}, cara_).status, 400);
}

void ServiceActions::attachmentLinksWorkWithoutTokenAndAreSigned() {
    const std::string pdf = "%PDF-1.4 test file";
    // Three attachments: a PDF whose decoded size is compared with pdf below, an inline image, and
    // an HTML page.
    const std::int64_t id = service_.deliver(
        {{"to", kCara},
         {"sender", "files@example.com"},
         {"subject", "Files"},
         {"body", "See attached"},
         {"attachments",
          {{{"name", "report 1.pdf"},
            {"type", "application/pdf"},
            {"data", "JVBERi0xLjQgdGVzdCBmaWxl"}},
           {{"name", "logo.png"}, {"type", "image/png"}, {"data", "iVBORw=="}, {"inline", true}},
           {{"name", "page.html"}, {"type", "text/html"}, {"data", "PHNjcmlwdD4="}}}}});
    QCOMPARE(service_.get(messagePath(id), cara_).json["message"]["has_attachments"], true);
    const Reply list = service_.get(messagePath(id, "attachments/"), cara_);
    QCOMPARE(list.status, 200);
    const auto& files = list.json["attachments"];
    // The list keeps the order of delivery, so the indexes match the attachments as given.
    QCOMPARE(files.size(), std::size_t(3));
    QCOMPARE(files[0]["name"], "report 1.pdf");
    QCOMPARE(files[0]["type"], "application/pdf");
    QCOMPARE(files[0]["size"], pdf.size());
    QCOMPARE(files[0]["inline"], false);
    QCOMPARE(files[1]["inline"], true);

    const std::string url = files[0]["url"];
    // rfind with position 0 only matches at the start, so this checks the link begins with the
    // service origin and a slash.
    QVERIFY(url.rfind(service_.origin().toStdString() + "/", 0) == 0);
    // Cutting off the origin leaves the path that service_.get expects.
    const std::string path = url.substr(service_.origin().toStdString().size());
    const Reply download = service_.get(path); // no token: a browser opens it
    QCOMPARE(download.status, 200);
    QCOMPARE(download.body, pdf);
    QCOMPARE(download.contentType, "application/pdf");

    // Scriptable types are only ever offered as downloads.
    const std::string page =
        files[2]["url"].get<std::string>().substr(service_.origin().toStdString().size());
    // The HTML attachment is served as application/octet-stream instead of its stored text/html
    // type.
    QCOMPARE(service_.get(page).contentType, "application/octet-stream");

    // Any change to the signed parts is refused.
    std::string tampered = path;
    // Treats the segment from offset 10 up to the next slash as the one replaced below, and takes
    // the signature to start right after the slash that follows that segment.
    const auto signatureAt = tampered.find('/', tampered.find('/', 10) + 1) + 1;
    // Flips that first character between 'a' and 'b', so the path always differs from the original
    // by exactly one character.
    tampered[signatureAt] = tampered[signatureAt] == 'a' ? 'b' : 'a';
    QCOMPARE(service_.get(tampered).status, 403);
    std::string otherFile = path;
    // Swaps the segment at offset 10 for another value while keeping the old signature, which must
    // also be refused with 403.
    otherFile.replace(10, otherFile.find('/', 10) - 10, "999999");
    QCOMPARE(service_.get(otherFile).status, 403);
}

QTEST_GUILESS_MAIN(ServiceActions)
#include "test_service_actions.moc"
