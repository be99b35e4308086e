// Server folders read live, the combined Archive, and search in every folder of every
// mailbox: paging that ends without repeats, acting on a live message, a mailbox that cannot
// be reached, and a full-text index that follows moves and deletions.
#include "tests/support/service_process.h"

#include <QTest>

#include <set>

using tarnwick::testing::Reply;
using tarnwick::testing::ServiceProcess;

namespace {

// Runs the service in demo mode for one user with 120 demo messages, and tests live folder
// browsing, the combined archive listing and search across that user's several mailboxes over
// HTTP. Test messages are injected with deliver, and init posts /__test__/reset before every test;
// the tests also post it to end an injected mailbox fault, and delivered mail outlives it. Folder
// pages are followed with the "next" cursor, archive pages with "next_before", and search with
// POSTs that carry the previous reply's "next" as "pages". The helpers pageThroughFolder and
// searchAll follow these chains up to a request cap, and every mailbox path is built from an id
// that mailboxId looks up by address.
const std::string kDemo = "gil@tarnwick.test";
const std::string kHome = "gil.home@gmail.example"; // the demo's second mailbox, on Google

// Newest first, the larger id first at equal times: the order of every page here.
bool newestFirst(const nlohmann::json& records, const char* idKey) {
    for (std::size_t i = 1; i < records.size(); ++i) {
        const auto& a = records[i - 1];
        const auto& b = records[i];
        const std::string at = a["received_at"];
        const std::string bt = b["received_at"];
        // An id may come as a string or a number, and a number's dump() is its digits, so both go
        // through stoll.
        const auto aid =
            std::stoll(a[idKey].is_string() ? a[idKey].get<std::string>() : a[idKey].dump());
        const auto bid =
            std::stoll(b[idKey].is_string() ? b[idKey].get<std::string>() : b[idKey].dump());
        // Times compare as strings, which orders them only when both share one fixed format; for
        // example, two records at "T08:00:01Z" with ids 40 then 41 return false.
        if (at < bt || (at == bt && aid < bid)) {
            return false;
        }
    }
    return true;
}

} // namespace

class ServiceFolders : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pagingThroughAFolder_data();
    void pagingThroughAFolder();
    void liveStateChanges_data();
    void liveStateChanges();
    void liveMessageMovesToTheInbox();
    void attachmentsOfALiveMessage();
    void failingMailbox_data();
    void failingMailbox();
    void failingMailboxInSearch();
    void archiveListing();
    void searchArchivedWordAcrossPages();
    void searchFollowsMovesAndDeletions();
    void searchMatching_data();
    void searchMatching();

private:
    // Reads the mailbox list on each call and returns 0 when no mailbox has that address.
    std::int64_t mailboxId(const std::string& address);
    std::string browsePath(const std::string& address, const std::string& rest);
    // Every record of a folder, page by page; fails the test on a bad page.
    nlohmann::json pageThroughFolder(const std::string& address, const std::string& folder,
                                     int* pages);
    // Every result of a search, request by request as the client makes them.
    nlohmann::json searchAll(const std::string& query, int* requests);

    ServiceProcess service_;
    std::string token_;
    bool matchingMailDelivered_ = false;
};

void ServiceFolders::initTestCase() {
    QVERIFY(service_.start({"--demo-email", QString::fromStdString(kDemo), "--demo-password",
                            "gil-password-1", "--demo-messages", "120", "--test-controls"}));
    token_ = service_.login(kDemo, "gil-password-1");
    QVERIFY(!token_.empty());
}

void ServiceFolders::init() {
    QCOMPARE(service_.post("/__test__/reset", nlohmann::json::object()).status, 200);
}

std::int64_t ServiceFolders::mailboxId(const std::string& address) {
    const Reply reply = service_.get("/api/native/mailboxes/", token_);
    for (const auto& box : reply.json["mailboxes"]) {
        if (box["address"] == address) {
            return box["id"];
        }
    }
    return 0;
}

std::string ServiceFolders::browsePath(const std::string& address, const std::string& rest) {
    return "/api/native/mailboxes/" + std::to_string(mailboxId(address)) + "/browse/" + rest;
}

// The first request has an empty cursor and so sends no page parameter; the loop stops when "next"
// is empty or after 100 pages. It returns null after any page that fails, which callers catch with
// is_array().
nlohmann::json ServiceFolders::pageThroughFolder(const std::string& address,
                                                 const std::string& folder, int* pages) {
    nlohmann::json all = nlohmann::json::array();
    std::string cursor;
    *pages = 0;
    do {
        const Reply reply =
            service_.get(browsePath(address, "messages/?folder=" + folder +
                                                 (cursor.empty() ? "" : "&page=" + cursor)),
                         token_);
        if (reply.status != 200) {
            qWarning("page %d: %d %s", *pages, reply.status, reply.body.c_str());
            return nullptr;
        }
        for (const auto& record : reply.json["messages"]) {
            all.push_back(record);
        }
        cursor = reply.json.value("next", "");
        ++*pages;
    } while (!cursor.empty() && *pages < 100);
    return all;
}

// The first request is a GET with the query in the URL; each later one is a POST that carries the
// previous reply's "next" as "pages".
nlohmann::json ServiceFolders::searchAll(const std::string& query, int* requests) {
    nlohmann::json all = nlohmann::json::array();
    Reply page = service_.get("/api/native/search/?q=" + query, token_);
    *requests = 1;
    while (page.status == 200) {
        for (const auto& result : page.json["results"]) {
            all.push_back(result);
        }
        // empty() is true for null, an empty array or an empty object, so any of these ends the
        // chain; 40 requests is the cap.
        if (page.json["next"].empty() || *requests >= 40) {
            return all;
        }
        page = service_.post("/api/native/search/", {{"q", query}, {"pages", page.json["next"]}},
                             token_);
        ++*requests;
    }
    // Reached only when a reply is not 200, and returns null so that callers fail on is_array().
    qWarning("search request %d: %d %s", *requests, page.status, page.body.c_str());
    return nullptr;
}

void ServiceFolders::pagingThroughAFolder_data() {
    QTest::addColumn<QString>("folder");    // as the client names it
    QTest::addColumn<QString>("deliverTo"); // as the test control names it
    QTest::addColumn<QString>("folderId");  // the folder's own id in the records
    // A user folder has one name in all three columns; junk and trash are reached by the client
    // through special names and show a folder id that differs from both.
    QTest::newRow("user folder") << "Receipts"
                                 << "Receipts"
                                 << "Receipts";
    QTest::newRow("junk by kind") << "__JUNK__"
                                  << "junk"
                                  << "Junk";
    QTest::newRow("trash by kind") << "__TRASH__"
                                   << "trash"
                                   << "Trash";
}

// 130 new messages, some sharing one arrival time, come back in three pages, newest first,
// each exactly once, beside the folder's demo mail.
void ServiceFolders::pagingThroughAFolder() {
    QFETCH(QString, folder);
    QFETCH(QString, deliverTo);
    QFETCH(QString, folderId);
    std::set<std::string> delivered;
    for (int i = 0; i < 130; ++i) {
        // For example, i=0 gives "2026-03-10T08:00:00Z" and i=25 gives "2026-03-12T08:00:01Z": ten
        // messages a day spread over three seconds, so many share a time and are ordered by id.
        const std::string at = "2026-03-" + std::to_string(10 + i / 10) + "T08:00:0" +
                               std::to_string(i % 3) + "Z"; // many ties
        // deliver returns the new id, and as a string it is the ref the folder listing reports.
        delivered.insert(std::to_string(service_.deliver({{"to", kDemo},
                                                          {"sender", "pager@example.com"},
                                                          {"subject", "Page " + std::to_string(i)},
                                                          {"body", "x"},
                                                          {"received_at", at},
                                                          {"folder", deliverTo.toStdString()}})));
    }
    int pages = 0;
    const nlohmann::json all = pageThroughFolder(kDemo, folder.toStdString(), &pages);
    QVERIFY(all.is_array());
    QVERIFY(pages >= 3);
    std::set<std::string> refs;
    for (const auto& record : all) {
        // The second member of insert's result is false on a repeat, so a record that appears
        // twice across pages fails here.
        QVERIFY(refs.insert(record["ref"].get<std::string>()).second);
        QCOMPARE(record["folder_id"], folderId.toStdString());
        QVERIFY(record.contains("is_read") && record.contains("received_at"));
    }
    for (const std::string& ref : delivered) {
        QVERIFY(refs.count(ref));
    }
    QVERIFY(newestFirst(all, "ref"));

    // A page value the service did not issue gives 400, and an unknown folder name gives 404.
    const Reply bad = service_.get(browsePath(kDemo, "messages/?folder=Receipts&page=12"), token_);
    QCOMPARE(bad.status, 400);
    QCOMPARE(service_.get(browsePath(kDemo, "messages/?folder=Nowhere"), token_).status, 404);
}

void ServiceFolders::liveStateChanges_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("value");
    QTest::newRow("read") << "read"
                          << "is_read" << true;
    QTest::newRow("unread") << "unread"
                            << "is_read" << false;
    QTest::newRow("flag") << "flag"
                          << "flagged" << true;
    QTest::newRow("unflag") << "unflag"
                            << "flagged" << false;
}

// First forces the opposite state, then applies the row's action, so each row changes the state.
// For example, "unflag" first flags the message and then expects flagged false.
void ServiceFolders::liveStateChanges() {
    QFETCH(QString, action);
    QFETCH(QString, key);
    QFETCH(bool, value);
    const std::int64_t id = service_.deliver({{"to", kDemo},
                                              {"sender", "state@example.com"},
                                              {"subject", "State"},
                                              {"body", "x"},
                                              {"folder", "Travel"}});
    const std::string ref = std::to_string(id);
    // Start from the opposite state, with the ref sent as a number once.
    const std::string opposite = action == "read"     ? "unread"
                                 : action == "unread" ? "read"
                                 : action == "flag"   ? "unflag"
                                                      : "flag";
    QCOMPARE(service_
                 .post(browsePath(kDemo, "action/"),
                       {{"folder", "Travel"}, {"ref", id}, {"action", opposite}}, token_)
                 .status,
             200);
    // The ref goes as a string here, after the numeric form above, so both forms must be accepted.
    const Reply acted = service_.post(
        browsePath(kDemo, "action/"),
        {{"folder", "Travel"}, {"ref", ref}, {"action", action.toStdString()}}, token_);
    QCOMPARE(acted.status, 200);
    const Reply page = service_.get(browsePath(kDemo, "messages/?folder=Travel"), token_);
    bool found = false;
    // found needs the message on the first page of Travel.
    for (const auto& record : page.json["messages"]) {
        if (record["ref"] == ref) {
            QCOMPARE(record[key.toStdString()], value);
            found = true;
        }
    }
    QVERIFY(found);
}

// Mark read, then "inbox": the message leaves the folder and joins the synchronised mail
// with a new id above every id the client holds.
void ServiceFolders::liveMessageMovesToTheInbox() {
    const std::int64_t id = service_.deliver({{"to", kDemo},
                                              {"sender", "Trip <trip@example.com>"},
                                              {"subject", "Boarding pass"},
                                              {"body", "Gate 12"},
                                              {"cc", "sam@example.com"},
                                              {"html", "<p>Gate <b>12</b></p>"},
                                              {"folder", "Travel"}});
    const std::string ref = std::to_string(id);
    // A single live message is read by folder and ref, and keeps the body, html and cc it was
    // delivered with.
    const Reply body = service_.get(browsePath(kDemo, "message/?folder=Travel&ref=" + ref), token_);
    QCOMPARE(body.status, 200);
    QCOMPARE(body.json["message"]["body"], "Gate 12");
    QCOMPARE(body.json["message"]["html"], "<p>Gate <b>12</b></p>");
    QCOMPARE(body.json["message"]["cc"], "sam@example.com");
    QCOMPARE(body.json["message"]["is_read"], false);

    // Marking it read first lets the check below show that the read state carries over into the
    // synchronised copy.
    QCOMPARE(service_
                 .post(browsePath(kDemo, "action/"),
                       {{"folder", "Travel"}, {"ref", ref}, {"action", "read"}}, token_)
                 .status,
             200);
    // The newest synchronised id before the move; the change feed after it must hold only the
    // moved message.
    const auto newestBefore = service_.allChanges(token_).back()["id"].get<std::int64_t>();
    const Reply moved =
        service_.post(browsePath(kDemo, "action/"),
                      {{"folder", "Travel"}, {"ref", ref}, {"action", "inbox"}}, token_);
    QCOMPARE(moved.status, 200);
    const std::int64_t newId = moved.json["id"];
    QVERIFY(newId > newestBefore);

    const Reply changes =
        service_.get("/api/native/changes/?after=" + std::to_string(newestBefore), token_);
    QCOMPARE(changes.json["messages"].size(), std::size_t(1));
    const auto& synced = changes.json["messages"][0];
    QCOMPARE(synced["id"], newId);
    QCOMPARE(synced["folder"], "inbox");
    QCOMPARE(synced["is_read"], true);
    QCOMPARE(synced["subject"], "Boarding pass");

    const Reply travel = service_.get(browsePath(kDemo, "messages/?folder=Travel"), token_);
    for (const auto& record : travel.json["messages"]) {
        QVERIFY(record["subject"] != "Boarding pass");
    }
    // The old ref no longer resolves in Travel.
    QCOMPARE(service_.get(browsePath(kDemo, "message/?folder=Travel&ref=" + ref), token_).status,
             404);
}

void ServiceFolders::attachmentsOfALiveMessage() {
    // Delivered to the "archive" folder, then read through the client's __ARCHIVE__ name.
    const std::int64_t id = service_.deliver(
        {{"to", kDemo},
         {"sender", "files@example.com"},
         {"subject", "File"},
         {"body", "x"},
         {"folder", "archive"},
         {"attachments", {{{"name", "a.txt"}, {"type", "text/plain"}, {"data", "aGk="}}}}});
    const Reply list = service_.get(
        browsePath(kDemo, "attachments/?folder=__ARCHIVE__&ref=" + std::to_string(id)), token_);
    QCOMPARE(list.status, 200);
    QCOMPARE(list.json["attachments"].size(), std::size_t(1));
    QCOMPARE(list.json["attachments"][0]["name"], "a.txt");
    QCOMPARE(list.json["attachments"][0]["size"], 2);
    // The url is absolute, so the service origin is cut off to leave the path; this request passes
    // no token, and the body must be the attachment's content.
    QCOMPARE(service_
                 .get(list.json["attachments"][0]["url"].get<std::string>().substr(
                     service_.origin().toStdString().size()))
                 .body,
             "hi");
    // The message is not in the inbox, so it is not found there.
    QCOMPARE(
        service_
            .get(browsePath(kDemo, "attachments/?folder=INBOX&ref=" + std::to_string(id)), token_)
            .status,
        404);
}

// Eight rows, four paths for each fault kind: a reconnect fault must give 409 and an error fault
// 502. The empty path is the browse root, the folder list.
void ServiceFolders::failingMailbox_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("reconnect");
    QTest::addColumn<int>("status");
    for (const bool reconnect : {false, true}) {
        const int status = reconnect ? 409 : 502;
        const char* kind = reconnect ? "reconnect" : "unreachable";
        QTest::addRow("folders, %s", kind) << "" << reconnect << status;
        QTest::addRow("junk, %s", kind) << "messages/?folder=__JUNK__" << reconnect << status;
        QTest::addRow("message, %s", kind) << "message/?folder=INBOX&ref=1" << reconnect << status;
        QTest::addRow("attachments, %s", kind)
            << "attachments/?folder=INBOX&ref=1" << reconnect << status;
    }
}

// Every live read of the failing mailbox fails with its sentence; the others still answer.
void ServiceFolders::failingMailbox() {
    QFETCH(QString, path);
    QFETCH(bool, reconnect);
    QFETCH(int, status);
    // The fault targets the second mailbox only, and carries either reconnect or an error
    // sentence, never both.
    nlohmann::json fault = {{"mailbox_id", mailboxId(kHome)}};
    if (reconnect) {
        fault["reconnect"] = true;
    } else {
        fault["error"] = "Google did not answer.";
    }
    QCOMPARE(service_.post("/__test__/mailbox_fault", fault).status, 200);

    const Reply failed = service_.get(browsePath(kHome, path.toStdString()), token_);
    QCOMPARE(failed.status, status);
    if (reconnect) {
        QCOMPARE(failed.json["reconnect"], true);
        QCOMPARE(failed.json["address"], kHome);
    } else {
        // The error reply holds only the fault's sentence and nothing else.
        QCOMPARE(failed.json, (nlohmann::json{{"error", "Google did not answer."}}));
    }
    // The demo's own mailbox still answers while the other one fails.
    QCOMPARE(service_.get(browsePath(kDemo, "messages/?folder=__JUNK__"), token_).status, 200);
    // Actions on the failing mailbox fail with the same status as reads do.
    QCOMPARE(service_
                 .post(browsePath(kHome, "action/"),
                       {{"folder", "INBOX"}, {"ref", "1"}, {"action", "read"}}, token_)
                 .status,
             status);

    // The reset ends it.
    QCOMPARE(service_.post("/__test__/reset", nlohmann::json::object()).status, 200);
    // The same read that failed before now succeeds.
    QCOMPARE(service_.get(browsePath(kHome, "messages/?folder=__JUNK__"), token_).status, 200);
}

// Search leaves the failing mailbox out and names it once, beside the demo's broken one.
void ServiceFolders::failingMailboxInSearch() {
    // The same subject goes to both mailboxes' trash, so only the fault can explain a single
    // result.
    for (const std::string& to : {kDemo, kHome}) {
        service_.deliver({{"to", to},
                          {"sender", "walrus@example.com"},
                          {"subject", "Walrusmoot"},
                          {"body", "x"},
                          {"folder", "trash"}});
    }
    QCOMPARE(service_
                 .post("/__test__/mailbox_fault",
                       {{"mailbox_id", mailboxId(kHome)}, {"error", "Google did not answer."}})
                 .status,
             200);
    const Reply reply = service_.get("/api/native/search/?q=walrusmoot", token_);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json["results"].size(), std::size_t(1));
    QCOMPARE(reply.json["results"][0]["address"], kDemo);
    std::set<std::string> failed;
    for (const auto& error : reply.json["errors"]) {
        failed.insert(error["address"].get<std::string>());
        if (error["address"] == kHome) {
            QCOMPARE(error["error"], "Google did not answer.");
        }
    }
    // The set holds exactly two addresses: the injected one and a third that fails without any
    // injected fault.
    QCOMPARE(failed, (std::set<std::string>{kHome, "gil@oldisp.example"}));

    QCOMPARE(service_.post("/__test__/reset", nlohmann::json::object()).status, 200);
    // After the reset both trashed messages are found again, so the deliveries outlived the reset.
    QCOMPARE(service_.get("/api/native/search/?q=walrusmoot", token_).json["results"].size(),
             std::size_t(2));
}

// The combined Archive: every mailbox's archived mail, paged by "before" until
// "next_before" is null; archiving adds a message and undo takes it back out.
void ServiceFolders::archiveListing() {
    service_.deliver({{"to", kHome},
                      {"sender", "old@example.com"},
                      {"subject", "Filed"},
                      {"folder", "archive"}});
    const std::int64_t kept = service_.deliver(
        {{"to", kDemo}, {"sender", "keep@example.com"}, {"subject", "Keep me"}, {"body", "x"}});
    const Reply archived =
        service_.post("/api/native/messages/" + std::to_string(kept) + "/action/",
                      {{"action", "archive"}}, token_);
    QCOMPARE(archived.status, 200);

    // Passes the dump() of next_before, its JSON text, as "before". It returns null on an error
    // status, or after 50 pages that never reach a null next_before.
    const auto listArchive = [this] {
        nlohmann::json all = nlohmann::json::array();
        std::string before;
        for (int pages = 0; pages < 50; ++pages) {
            const Reply page = service_.get("/api/native/messages/?folder=archive" +
                                                (before.empty() ? "" : "&before=" + before),
                                            token_);
            if (page.status != 200) {
                return nlohmann::json(nullptr);
            }
            for (const auto& record : page.json["messages"]) {
                all.push_back(record);
            }
            if (page.json["next_before"].is_null()) {
                return all;
            }
            before = page.json["next_before"].dump();
        }
        return nlohmann::json(nullptr);
    };
    const nlohmann::json all = listArchive();
    QVERIFY(all.is_array());
    std::set<std::int64_t> ids;
    std::set<std::string> addresses;
    for (const auto& record : all) {
        // A repeated id across pages fails the insert.
        QVERIFY(ids.insert(record["id"].get<std::int64_t>()).second);
        QCOMPARE(record["folder"], "archive");
        addresses.insert(record["address"].get<std::string>());
    }
    QVERIFY(ids.count(kept));
    QVERIFY(addresses.size() > 1); // every mailbox's archive, not one

    // Undo is posted through postRaw with an empty body; it puts the message back in the inbox and
    // takes it off the archive listing.
    const Reply undone =
        service_.postRaw("/api/native/messages/" + std::to_string(kept) + "/undo/", "", token_);
    QCOMPARE(undone.status, 200);
    QCOMPARE(undone.json["message"]["folder"], "inbox");
    for (const auto& record : listArchive()) {
        QVERIFY(record["id"] != kept);
    }
    // This listing accepts folder=archive but refuses folder=junk with 400.
    QCOMPARE(service_.get("/api/native/messages/?folder=junk", token_).status, 400);
}

// A word that only archived mail holds, in two mailboxes: 120 results over three requests,
// newest first across them, each in its mailbox's own archive folder.
void ServiceFolders::searchArchivedWordAcrossPages() {
    std::set<std::string> expected;
    for (int i = 0; i < 120; ++i) {
        // Odd i goes to the demo mailbox and even i to the second one, 60 each.
        const std::string to = i % 2 ? kDemo : kHome;
        // Days 10 to 21, all at noon, ten messages to a day, so times tie and order falls back to
        // the id.
        const std::string at = "2025-11-" + std::to_string(10 + i / 10) + "T12:00:00Z";
        const std::int64_t id =
            service_.deliver({{"to", to},
                              {"sender", "Old <old@example.com>"},
                              {"subject", "Filed " + std::to_string(i)},
                              {"body", "The quokkafest minutes, part " + std::to_string(i) + "."},
                              {"received_at", at},
                              {"folder", "archive"}});
        expected.insert(std::to_string(id));
    }
    int requests = 0;
    const nlohmann::json results = searchAll("quokkafest", &requests);
    QVERIFY(results.is_array());
    // 120 results must arrive in exactly three requests.
    QCOMPARE(requests, 3);
    std::set<std::string> refs;
    for (const auto& result : results) {
        QVERIFY(refs.insert(result["ref"].get<std::string>()).second);
        const bool home = result["address"] == kHome;
        // Each result names its own mailbox's archive folder, not a combined one.
        QCOMPARE(result["folder"], home ? "[Gmail]/All Mail" : "Archive");
        QCOMPARE(result["mailbox_id"], mailboxId(home ? kHome : kDemo));
    }
    QCOMPARE(refs, expected);
    QVERIFY(newestFirst(results, "ref"));

    // Only the first reply names the mailboxes that could not be searched.
    const Reply first = service_.get("/api/native/search/?q=quokkafest", token_);
    // One mailbox is named even with no injected fault.
    QCOMPARE(first.json["errors"].size(), std::size_t(1));
    const Reply second = service_.post(
        "/api/native/search/", {{"q", "quokkafest"}, {"pages", first.json["next"]}}, token_);
    QCOMPARE(second.status, 200);
    // A follow-up page reports no errors.
    QCOMPARE(second.json["errors"], nlohmann::json::array());
    // A "pages" value not taken from a reply gives 400.
    QCOMPARE(service_
                 .post("/api/native/search/",
                       {{"q", "quokkafest"}, {"pages", {{"before", "yesterday"}}}}, token_)
                 .status,
             400);
}

// The index follows the mail: a moved message is found in its new folder; a deleted one, and
// the mail of a removed mailbox, are not found, even by the next message, which takes over
// the deleted message's row.
void ServiceFolders::searchFollowsMovesAndDeletions() {
    // Returns only the first reply's results.
    const auto find = [this](const std::string& word) {
        return service_.get("/api/native/search/?q=" + word, token_).json["results"];
    };
    // Always posts "delete": from Junk it moves the message to Trash, and from Trash it removes
    // it.
    const auto act = [this](const std::string& folder, std::int64_t id) {
        return service_
            .post(browsePath(kDemo, "action/"),
                  {{"folder", folder}, {"ref", std::to_string(id)}, {"action", "delete"}}, token_)
            .status;
    };
    const std::int64_t moving = service_.deliver({{"to", kDemo},
                                                  {"sender", "a@example.com"},
                                                  {"subject", "Narwhalgram"},
                                                  {"folder", "junk"}});
    // Indexing [0] needs at least one result, so the message must be found straight after
    // delivery.
    QCOMPARE(find("narwhalgram")[0]["folder"], "Junk");
    QCOMPARE(act("Junk", moving), 200);
    QCOMPARE(find("narwhalgram")[0]["folder"], "Trash");
    QCOMPARE(act("Trash", moving), 200); // deleted for good

    const std::string shop = "gil.shop@gmail.example";
    service_.deliver({{"to", shop}, {"sender", "b@example.com"}, {"subject", "Okapiday"}});
    // The removed message is not found.
    QCOMPARE(find("narwhalgram"), nlohmann::json::array());
    QCOMPARE(find("okapiday").size(), std::size_t(1));

    // Removes the third mailbox; its mail must then drop out of the index.
    QCOMPARE(service_.del("/api/native/mailboxes/" + std::to_string(mailboxId(shop)) + "/", token_)
                 .status,
             200);
    service_.deliver({{"to", kDemo}, {"sender", "c@example.com"}, {"subject", "Capybarette"}});
    QCOMPARE(find("okapiday"), nlohmann::json::array());
    QCOMPARE(find("capybarette").size(), std::size_t(1));
}

void ServiceFolders::searchMatching_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("found");
    // Queries go into the URL as written, so spaces, quotes and other characters are
    // percent-encoded. The demo mail has "Pangolin lantern" from Mira, and the second mailbox has
    // "pangolin" with "café" in its body.
    QTest::newRow("whole word") << "pangolin" << 2;
    QTest::newRow("beginning of a word") << "pangol" << 2;
    QTest::newRow("any case") << "PANGOLIN" << 2;
    QTest::newRow("every word must match") << "pangolin%20lantern" << 1;
    QTest::newRow("words in any field") << "pangolin%20mira" << 1;
    QTest::newRow("accents folded") << "pangolin%20cafe" << 1;
    QTest::newRow("middle of a word") << "angolin" << 0;
    QTest::newRow("quotes are text") << "%22pangolin" << 2;
    // "%%" has no word characters, so it matches nothing.
    QTest::newRow("punctuation alone") << "%25%25" << 0;
    // The control characters split the text into "pangolin" and "lantern", which only the demo
    // mail holds together.
    QTest::newRow("control characters part words") << "pangolin%01%00lantern%7F" << 1;
}

void ServiceFolders::searchMatching() {
    QFETCH(QString, query);
    QFETCH(int, found);
    // The two messages are delivered once for all rows; the reset in init leaves them in place.
    if (!matchingMailDelivered_) {
        matchingMailDelivered_ = true;
        service_.deliver({{"to", kDemo},
                          {"sender", "Mira <mira@example.com>"},
                          {"subject", "Pangolin lantern"},
                          {"body", "x"},
                          {"folder", "Receipts"}});
        service_.deliver({{"to", kHome},
                          {"sender", "z@example.com"},
                          {"subject", "Notes"},
                          {"body", "The pangolin met us at the café."}});
    }
    const Reply reply = service_.get("/api/native/search/?q=" + query.toStdString(), token_);
    QCOMPARE(reply.status, 200);
    QCOMPARE(int(reply.json["results"].size()), found);
}

QTEST_GUILESS_MAIN(ServiceFolders)
#include "test_service_folders.moc"
