// Organising mail on the service: rules on every way mail arrives and on "run", live server
// folders, search in all folders, the junk counter, mailbox settings and removal.
#include "tests/support/service_process.h"

#include <QTest>

using tarnwick::testing::Reply;
using tarnwick::testing::ServiceProcess;

namespace {

const std::string kDemo = "fay@tarnwick.test";

} // namespace

// QTest runs these private slots in the order declared here, all against the one service started
// in initTestCase, so a later slot sees the rules, mail and mailboxes that earlier slots left
// behind.
class ServiceOrganizing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rulesLifecycle();
    void rulesApplyToArrivingMail();
    void everyActionOnArrival_data();
    void everyActionOnArrival();
    void rulesActOnMailSentToOwnMailbox();
    void rulesActOnDemoDeliveries();
    void runActsOnlyWhereItChangesSomething();
    void invalidRules_data();
    void invalidRules();
    void browseFoldersPagesAndActs();
    void brokenMailboxCannotBeBrowsed();
    void searchEverywhere();
    void junkSeenClearsTheCounter();
    void mailboxGroupSignatureAndRemoval();
    void honestRefusals_data();
    void honestRefusals();

private:
    // Walks the mailbox list in the order the service returns it and gives back the first entry
    // that match accepts, or JSON null when none does; callers test the result with is_object or
    // is_null.
    nlohmann::json mailbox(const std::function<bool(const nlohmann::json&)>& match);
    // Any status other than 200 yields 0, so callers can treat a positive id as proof the rule was
    // stored.
    std::int64_t createRule(const nlohmann::json& rule);
    // Only the "message" object of the reply is returned; the status is not checked here.
    nlohmann::json message(std::int64_t id);
    // The rule is looked up in the full list rather than fetched alone, and JSON null comes back
    // when no rule has that id.
    nlohmann::json rule(std::int64_t id);

    ServiceProcess service_;
    std::string token_;
};

// One service for every slot: it starts with 400 demo messages for the demo user, and that user's
// token serves all requests below.
void ServiceOrganizing::initTestCase() {
    QVERIFY(service_.start({"--demo-email", QString::fromStdString(kDemo), "--demo-password",
                            "fay-password-1", "--demo-messages", "400", "--test-controls"}));
    token_ = service_.login(kDemo, "fay-password-1");
    QVERIFY(!token_.empty());
}

nlohmann::json ServiceOrganizing::mailbox(const std::function<bool(const nlohmann::json&)>& match) {
    const Reply reply = service_.get("/api/native/mailboxes/", token_);
    for (const auto& box : reply.json["mailboxes"]) {
        if (match(box)) {
            return box;
        }
    }
    return nullptr;
}

std::int64_t ServiceOrganizing::createRule(const nlohmann::json& rule) {
    const Reply created = service_.post("/api/native/rules/", rule, token_);
    return created.status == 200 ? created.json["rule"]["id"].get<std::int64_t>() : 0;
}

nlohmann::json ServiceOrganizing::message(std::int64_t id) {
    return service_.get("/api/native/messages/" + std::to_string(id) + "/", token_).json["message"];
}

nlohmann::json ServiceOrganizing::rule(std::int64_t id) {
    const Reply rules = service_.get("/api/native/rules/", token_);
    for (const auto& found : rules.json["rules"]) {
        if (found["id"] == id) {
            return found;
        }
    }
    return nullptr;
}

void ServiceOrganizing::rulesLifecycle() {
    // The list is empty only because this slot runs first and nothing earlier created a rule.
    QCOMPARE(service_.get("/api/native/rules/", token_).json["rules"], nlohmann::json::array());
    const Reply created = service_.post("/api/native/rules/",
                                        {{"mailbox_id", nullptr},
                                         {"field", "subject"},
                                         {"contains", " invoice "},
                                         {"action", "flag"},
                                         {"folder", ""},
                                         {"folder_name", ""}},
                                        token_);
    QCOMPARE(created.status, 200);
    const auto& rule = created.json["rule"];
    // The stored text is trimmed: " invoice " was sent, with spaces on both sides.
    QCOMPARE(rule["contains"], "invoice");
    QCOMPARE(rule["enabled"], true);
    // A new rule starts enabled with no hits; the run below is checked against this zero.
    QCOMPARE(rule["hits"], 0);
    const std::string path =
        "/api/native/rules/" + std::to_string(rule["id"].get<std::int64_t>()) + "/";

    // The PATCH body names only "enabled", and the check on "field" shows that the keys it leaves
    // out keep their values.
    const Reply disabled = service_.patch(path, {{"enabled", false}}, token_);
    QCOMPARE(disabled.status, 200);
    QCOMPARE(disabled.json["rule"]["enabled"], false);
    QCOMPARE(disabled.json["rule"]["field"], "subject"); // other keys kept

    // Running a rule works even while it is disabled. The hits then equal "acted" because they
    // were 0 before the run, and rules[0] is this rule because it is the only one.
    const Reply run = service_.postRaw(path + "run/", "", token_);
    QCOMPARE(run.status, 200);
    QVERIFY(run.json["acted"].is_number_integer());
    QCOMPARE(service_.get("/api/native/rules/", token_).json["rules"][0]["hits"],
             run.json["acted"]);

    // Deleting the same rule twice gives 200 and then 404, and the list is empty again afterwards.
    QCOMPARE(service_.del(path, token_).status, 200);
    QCOMPARE(service_.del(path, token_).status, 404);
    QCOMPARE(service_.get("/api/native/rules/", token_).json["rules"].size(), std::size_t(0));
}

void ServiceOrganizing::rulesApplyToArrivingMail() {
    const auto own = mailbox([](const auto& box) { return box["provider"] == "tarnwick"; });
    const Reply created = service_.post("/api/native/rules/",
                                        {{"mailbox_id", own["id"]},
                                         {"field", "from"},
                                         {"contains", "promo@shop.example"},
                                         {"action", "archive"}},
                                        token_);
    QCOMPARE(created.status, 200);
    const std::int64_t id = service_.deliver({{"to", kDemo},
                                              {"sender", "Shop <promo@shop.example>"},
                                              {"subject", "Sale"},
                                              {"body", "Everything must go"}});
    const auto message =
        service_.get("/api/native/messages/" + std::to_string(id) + "/", token_).json["message"];
    // The rule acted while the mail was delivered: the message is already in the archive when
    // deliver returns.
    QCOMPARE(message["folder"], "archive");
    const auto rules = service_.get("/api/native/rules/", token_).json["rules"];
    // back() is this rule, since rulesLifecycle left the list empty. This rule is not deleted, so
    // it stays for later slots.
    QCOMPARE(rules.back()["hits"], 1);
    // Other senders are left alone.
    const std::int64_t other = service_.deliver(
        {{"to", kDemo}, {"sender", "friend@example.com"}, {"subject", "Hi"}, {"body", "x"}});
    QCOMPARE(service_.get("/api/native/messages/" + std::to_string(other) + "/", token_)
                 .json["message"]["folder"],
             "inbox");
}

// Each row names a rule action and the folder, read state and flag that a matching arrival must
// have afterwards.
void ServiceOrganizing::everyActionOnArrival_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("folder"); // the message's "folder" afterwards
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("flagged");
    QTest::newRow("read") << "read"
                          << "inbox" << true << false;
    QTest::newRow("flag") << "flag"
                          << "inbox" << false << true;
    QTest::newRow("archive") << "archive"
                             << "archive" << false << false;
    // The rule moves mail to the folder named "Receipts", and the message then reports its folder
    // as "custom".
    QTest::newRow("move") << "move"
                          << "custom" << false << false;
    QTest::newRow("delete") << "delete"
                            << "trash" << false << false;
}

void ServiceOrganizing::everyActionOnArrival() {
    QFETCH(QString, action);
    QFETCH(QString, folder);
    QFETCH(bool, read);
    QFETCH(bool, flagged);
    const auto own = mailbox([](const auto& box) { return box["provider"] == "tarnwick"; });
    // A marker unique to each row goes into both the rule text and the subject, so that a row's
    // mail matches only its own rule.
    const std::string token = "arrival-" + action.toStdString();
    const std::int64_t ruleId = createRule({{"mailbox_id", own["id"]},
                                            {"field", "subject"},
                                            {"contains", token},
                                            {"action", action.toStdString()},
                                            {"folder", action == "move" ? "Receipts" : ""},
                                            {"folder_name", action == "move" ? "Receipts" : ""}});
    QVERIFY(ruleId > 0);
    const std::int64_t id = service_.deliver({{"to", kDemo},
                                              {"sender", "news@example.com"},
                                              {"subject", "About " + token},
                                              {"body", "text"}});
    const auto arrived = message(id);
    QCOMPARE(arrived["folder"], folder.toStdString());
    QCOMPARE(arrived["is_read"], read);
    QCOMPARE(arrived["flagged"], flagged);
    QCOMPARE(rule(ruleId)["hits"], 1);
    // Mail of another account is not this rule's business.
    const auto other = mailbox(
        [](const auto& box) { return box["provider"] == "google" && box["can_modify"] == true; });
    const std::int64_t elsewhere = service_.deliver({{"to", other["address"]},
                                                     {"sender", "news@example.com"},
                                                     {"subject", "About " + token},
                                                     {"body", "text"}});
    QCOMPARE(message(elsewhere)["folder"], "inbox");
    // The rule is removed so that it cannot act on mail delivered in later rows or slots.
    QCOMPARE(service_.del("/api/native/rules/" + std::to_string(ruleId) + "/", token_).status, 200);
}

void ServiceOrganizing::rulesActOnMailSentToOwnMailbox() {
    const auto own = mailbox([](const auto& box) { return box["provider"] == "tarnwick"; });
    // A null mailbox_id makes the rule watch every mailbox of the account.
    const std::int64_t ruleId = createRule({{"mailbox_id", nullptr},
                                            {"field", "subject"},
                                            {"contains", "note to self"},
                                            {"action", "flag"}});
    QVERIFY(ruleId > 0);
    // The draft is saved with version 0, and the send must quote the version the save returned.
    const Reply saved = service_.post("/api/native/drafts/",
                                      {{"id", "self-note-1"},
                                       {"version", 0},
                                       {"mailbox_id", own["id"]},
                                       {"recipient", kDemo},
                                       {"cc", ""},
                                       {"bcc", ""},
                                       {"subject", "Note to self"},
                                       {"body", "Buy milk."},
                                       {"html", ""},
                                       {"reply_to_id", nullptr}},
                                      token_);
    QCOMPARE(saved.status, 200);
    QCOMPARE(service_
                 .post("/api/native/send/",
                       {{"id", "self-note-1"}, {"version", saved.json["draft"]["version"]}}, token_)
                 .status,
             200);
    int seen = 0;
    for (const auto& found : service_.allChanges(token_)) {
        if (found["subject"] == "Note to self") {
            ++seen;
            // Rules watch arriving mail: the inbox copy, never the Sent copy.
            QCOMPARE(found["flagged"], found["folder"] == "inbox");
        }
    }
    // Sending to one's own address leaves two copies, the Sent copy and the inbox arrival, but
    // only the arrival counts as a hit.
    QCOMPARE(seen, 2);
    QCOMPARE(rule(ruleId)["hits"], 1);
    QCOMPARE(service_.del("/api/native/rules/" + std::to_string(ruleId) + "/", token_).status, 200);
}

void ServiceOrganizing::rulesActOnDemoDeliveries() {
    // A separate service with its own demo user delivers a new message every second. It is
    // independent of service_ and ends with this slot.
    ServiceProcess demo;
    QVERIFY(demo.start({"--demo-email", "gil@tarnwick.test", "--demo-password", "gil-password-1",
                        "--demo-messages", "50", "--deliver-every", "1"}));
    const std::string token = demo.login("gil@tarnwick.test", "gil-password-1");
    QVERIFY(!token.empty());
    // Every demo message names its sender's address.
    QCOMPARE(
        demo.post(
                "/api/native/rules/",
                {{"mailbox_id", nullptr}, {"field", "from"}, {"contains", "@"}, {"action", "flag"}},
                token)
            .status,
        200);
    // The highest id present before waiting marks where mail arriving after the rule begins.
    std::int64_t newest = 0;
    for (const auto& found : demo.allChanges(token)) {
        newest = std::max(newest, found["id"].get<std::int64_t>());
    }
    nlohmann::json delivered;
    // The lambda is called inside the macro's expression, so every retry calls it again; the macro
    // keeps retrying for up to 10000 ms until a newer inbox message shows up.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const auto& found : demo.allChanges(token)) {
                if (found["id"].get<std::int64_t>() > newest && found["folder"] == "inbox") {
                    delivered = found;
                    return true;
                }
            }
            return false;
        }(),
        10000);
    QCOMPARE(delivered["flagged"], true);
    // Deliveries continue while the test runs, so the count is only required to be at least one.
    QVERIFY(demo.get("/api/native/rules/", token).json["rules"][0]["hits"].get<int>() >= 1);
}

void ServiceOrganizing::runActsOnlyWhereItChangesSomething() {
    // A mailbox that the service cannot modify; the slot needs one to exist.
    const auto readOnly = mailbox([](const auto& box) { return box["can_modify"] == false; });
    QVERIFY(readOnly.is_object());
    std::vector<std::int64_t> matching;
    // One matching message goes to each mailbox: index 0 to the account's own, index 1 to the
    // read-only one.
    for (const std::string& to : {kDemo, readOnly["address"].get<std::string>()}) {
        matching.push_back(service_.deliver(
            {{"to", to}, {"sender", "x@example.com"}, {"subject", "run-me now"}, {"body", "b"}}));
    }
    const std::int64_t unrelated = service_.deliver(
        {{"to", kDemo}, {"sender", "x@example.com"}, {"subject", "leave me"}, {"body", "b"}});
    // Made after the mail arrived, so only "run" acts on it.
    const std::int64_t reading = createRule({{"mailbox_id", nullptr},
                                             {"field", "subject"},
                                             {"contains", "RUN-ME"},
                                             {"action", "read"}});
    QVERIFY(reading > 0);
    const std::string readPath = "/api/native/rules/" + std::to_string(reading) + "/";
    // "acted" of 2 shows that matching ignores case ("RUN-ME" against "run-me now") and that
    // marking as read is allowed on the read-only mailbox.
    QCOMPARE(service_.postRaw(readPath + "run/", "", token_).json["acted"], 2);
    QCOMPARE(message(matching[0])["is_read"], true);
    QCOMPARE(message(matching[1])["is_read"], true);
    QCOMPARE(message(unrelated)["is_read"], false);
    // Nothing left to change: a second run acts on nothing and counts nothing.
    QCOMPARE(service_.postRaw(readPath + "run/", "", token_).json["acted"], 0);
    // The hits sum the two runs: 2 + 0.
    QCOMPARE(rule(reading)["hits"], 2);

    // The read-and-send mailbox does not let the service move its mail: the rule leaves it.
    const std::int64_t archiving = createRule({{"mailbox_id", nullptr},
                                               {"field", "subject"},
                                               {"contains", "run-me"},
                                               {"action", "archive"}});
    const std::string archivePath = "/api/native/rules/" + std::to_string(archiving) + "/";
    // Only the copy in the account's own mailbox is archived; the read-only copy stays in the
    // inbox and is not counted.
    QCOMPARE(service_.postRaw(archivePath + "run/", "", token_).json["acted"], 1);
    QCOMPARE(message(matching[0])["folder"], "archive");
    QCOMPARE(message(matching[1])["folder"], "inbox");
    // Running a rule id that does not exist gives 404.
    QCOMPARE(service_.postRaw("/api/native/rules/999999/run/", "", token_).status, 404);
    for (const std::string& path : {readPath, archivePath}) {
        QCOMPARE(service_.del(path, token_).status, 200);
    }
}

// Each body below must be refused with 400. "empty text" holds only a space, which becomes empty
// after trimming, and 999999 is a mailbox the user does not have.
void ServiceOrganizing::invalidRules_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty text") << QByteArray(R"({"field":"from","contains":" ","action":"read"})");
    QTest::newRow("unknown field")
        << QByteArray(R"({"field":"date","contains":"x","action":"read"})");
    QTest::newRow("unknown action")
        << QByteArray(R"({"field":"from","contains":"x","action":"burn"})");
    QTest::newRow("move without folder")
        << QByteArray(R"({"field":"from","contains":"x","action":"move","mailbox_id":null})");
    QTest::newRow("foreign mailbox")
        << QByteArray(R"({"field":"from","contains":"x","action":"read","mailbox_id":999999})");
}

// The body is sent as raw text, so the JSON reaches the service exactly as written in the table.
void ServiceOrganizing::invalidRules() {
    QFETCH(QByteArray, body);
    const Reply reply = service_.postRaw("/api/native/rules/", body.toStdString(), token_);
    QCOMPARE(reply.status, 400);
    QVERIFY(reply.json["error"].is_string());
}

void ServiceOrganizing::browseFoldersPagesAndActs() {
    const auto own = mailbox([](const auto& box) { return box["provider"] == "tarnwick"; });
    // The browse endpoints read the server's folders live, under the account's own mailbox.
    const std::string base =
        "/api/native/mailboxes/" + std::to_string(own["id"].get<std::int64_t>()) + "/browse/";
    const Reply folders = service_.get(base, token_);
    QCOMPARE(folders.status, 200);
    QVERIFY(folders.json["folders"].size() >= 5);

    // Page through the archive folder: it ends, and never repeats a message.
    std::set<std::string> refs;
    std::string page;
    int pages = 0;
    // The loop follows "next" until it is empty and stops at 50 pages so a listing that never ends
    // cannot hang the test. The check after the loop tells a real end apart from hitting that cap.
    do {
        const Reply reply = service_.get(
            base + "messages/?folder=__ARCHIVE__" + (page.empty() ? "" : "&page=" + page), token_);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.json["folder"].is_string());
        for (const auto& message : reply.json["messages"]) {
            // insert(...).second is false when a ref was already seen, which would mean a message
            // repeated across pages.
            QVERIFY(refs.insert(message["ref"].get<std::string>()).second);
        }
        // A missing "next" counts as the last page.
        page = reply.json.value("next", "");
        ++pages;
    } while (!page.empty() && pages < 50);
    QVERIFY(page.empty());
    QVERIFY(!refs.empty());

    // Junk read live: the reply names the mailbox's real junk folder.
    const std::int64_t junkId = service_.deliver({{"to", kDemo},
                                                  {"sender", "spam@example.com"},
                                                  {"subject", "Prize"},
                                                  {"body", "Claim now"},
                                                  {"folder", "junk"}});
    // __JUNK__ stands for the junk folder in general; the reply names the folder it resolved to,
    // "Junk". The message just delivered is expected first, with its id as its ref.
    const Reply junk = service_.get(base + "messages/?folder=__JUNK__", token_);
    QCOMPARE(junk.json["folder"], "Junk");
    QCOMPARE(junk.json["messages"][0]["ref"], std::to_string(junkId));

    // Reading one message takes the folder's real name and the ref.
    const Reply body =
        service_.get(base + "message/?folder=Junk&ref=" + std::to_string(junkId), token_);
    QCOMPARE(body.status, 200);
    QCOMPARE(body.json["message"]["body"], "Claim now");
    QVERIFY(body.json["message"].contains("html"));
    QVERIFY(body.json["message"].contains("cc"));

    // "Not junk": back in the inbox with a new id in the synchronised set.
    const Reply notJunk = service_.post(
        base + "action/",
        {{"folder", "Junk"}, {"ref", std::to_string(junkId)}, {"action", "inbox"}}, token_);
    QCOMPARE(notJunk.status, 200);
    const std::int64_t newId = notJunk.json["id"];
    QVERIFY(newId > junkId);
    const auto changes =
        service_.get("/api/native/changes/?after=" + std::to_string(junkId), token_);
    QCOMPARE(changes.json["messages"].back()["id"], newId);
    // The old ref no longer exists in Junk, so any further action on it gives 404.
    QCOMPARE(service_
                 .post(base + "action/",
                       {{"folder", "Junk"}, {"ref", std::to_string(junkId)}, {"action", "read"}},
                       token_)
                 .status,
             404); // no longer in that folder
}

void ServiceOrganizing::brokenMailboxCannotBeBrowsed() {
    // A mailbox whose last_error is not empty must exist among the demo mailboxes.
    const auto broken = mailbox([](const auto& box) { return box["last_error"] != ""; });
    QVERIFY(broken.is_object());
    const Reply reply =
        service_.get("/api/native/mailboxes/" + std::to_string(broken["id"].get<std::int64_t>()) +
                         "/browse/messages/?folder=__TRASH__",
                     token_);
    // Browsing it fails with 502, and the error text contains that mailbox's address.
    QCOMPARE(reply.status, 502);
    QVERIFY(reply.json["error"].get<std::string>().find(broken["address"].get<std::string>()) !=
            std::string::npos);
}

void ServiceOrganizing::searchEverywhere() {
    service_.deliver({{"to", kDemo},
                      {"sender", "ops@example.com"},
                      {"subject", "Zebra crossing 100%"},
                      {"body", "About the zebra."},
                      {"folder", "archive"}});
    // The query is URL-encoded: %20 is the space in "zebra crossing".
    const Reply first = service_.get("/api/native/search/?q=zebra%20crossing", token_);
    QCOMPARE(first.status, 200);
    QCOMPARE(first.json["results"].size(), std::size_t(1));
    QCOMPARE(first.json["results"][0]["folder"], "Archive"); // the server folder id
    QCOMPARE(first.json["errors"].size(), std::size_t(1));   // the mailbox that cannot be reached
    // An empty object in "next" means no further pages.
    QCOMPARE(first.json["next"], nlohmann::json::object());
    // "%" is a literal character, not a wildcard.
    QCOMPARE(service_.get("/api/native/search/?q=100%25", token_).json["results"].size(),
             std::size_t(1));
    // A one-character query is refused with 400.
    QCOMPARE(service_.get("/api/native/search/?q=z", token_).status, 400);

    // A common word spans pages; POST continues with "pages" until "next" is empty.
    Reply page = service_.get("/api/native/search/?q=the", token_);
    // A result is keyed by mailbox id and ref together, since one ref alone can also appear in
    // another mailbox.
    std::set<std::string> seen;
    int requests = 1;
    while (true) {
        for (const auto& result : page.json["results"]) {
            QVERIFY(seen.insert(std::to_string(result["mailbox_id"].get<std::int64_t>()) + ":" +
                                result["ref"].get<std::string>())
                        .second);
        }
        // empty() is true both for an empty object and for null, so either form of "next" ends the
        // loop; the cap of 40 stops a search that never ends.
        if (page.json["next"].empty() || requests > 40) {
            break;
        }
        // The continuation sends the previous "next" back unchanged as "pages", together with the
        // same query.
        page = service_.post("/api/native/search/", {{"q", "the"}, {"pages", page.json["next"]}},
                             token_);
        QCOMPARE(page.status, 200);
        ++requests;
    }
    // More than one request shows that the word really spanned pages, and the empty "next" shows
    // the search came to an end.
    QVERIFY(requests > 1);
    QVERIFY(page.json["next"].empty());
}

void ServiceOrganizing::junkSeenClearsTheCounter() {
    // A message delivered straight into junk raises the own mailbox's unread junk count to at
    // least one.
    service_.deliver({{"to", kDemo},
                      {"sender", "spam@example.com"},
                      {"subject", "Win"},
                      {"body", "x"},
                      {"folder", "junk"}});
    const auto before = mailbox([](const auto& box) { return box["provider"] == "tarnwick"; });
    QVERIFY(before["junk_unread"].get<int>() >= 1);
    // A single call clears the counter of every mailbox, not only the one that got the junk.
    QCOMPARE(service_.postRaw("/api/native/junk/seen/", "", token_).status, 200);
    const Reply after = service_.get("/api/native/mailboxes/", token_);
    for (const auto& box : after.json["mailboxes"]) {
        QCOMPARE(box["junk_unread"], 0);
    }
}

void ServiceOrganizing::mailboxGroupSignatureAndRemoval() {
    const auto shopping = mailbox([](const auto& box) { return box["label"] == "Shopping"; });
    const std::string path =
        "/api/native/mailboxes/" + std::to_string(shopping["id"].get<std::int64_t>()) + "/";
    // The group name is trimmed: "  Errands " is stored as "Errands".
    const Reply grouped = service_.patch(path, {{"group", "  Errands "}}, token_);
    QCOMPARE(grouped.status, 200);
    QCOMPARE(grouped.json["mailbox"]["group"], "Errands");
    // The signature is kept exactly, including the space after "--" and the line break.
    const Reply signed_ = service_.patch(path, {{"signature", "-- \nFay"}}, token_);
    QCOMPARE(signed_.json["mailbox"]["signature"], "-- \nFay");
    // An unknown value for "colour" is refused with 400.
    QCOMPARE(service_.patch(path, {{"colour", "x"}}, token_).status, 400);

    // Removing a mailbox removes it from the list and removes its messages from the changes feed.
    QCOMPARE(service_.del(path, token_).status, 200);
    QVERIFY(mailbox([&](const auto& box) { return box["id"] == shopping["id"]; }).is_null());
    for (const auto& message : service_.allChanges(token_)) {
        QVERIFY(message["mailbox_id"] != shopping["id"]);
    }
    // The account's own mailbox stays.
    const auto own = mailbox([](const auto& box) { return box["provider"] == "tarnwick"; });
    // Deleting the account's own mailbox is refused with 400.
    QCOMPARE(
        service_
            .del("/api/native/mailboxes/" + std::to_string(own["id"].get<std::int64_t>()) + "/",
                 token_)
            .status,
        400);
}

// Each row gives a request method, a path and the status it must return; the 200 rows are checked
// further by their path.
void ServiceOrganizing::honestRefusals_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("summary of a missing message") << "POST"
                                                  << "/api/native/messages/999999/summary/" << 404;
    QTest::newRow("discover gmail")
        << "GET"
        << "/api/native/mailboxes/discover/?email=a@gmail.com&google=1" << 200;
    QTest::newRow("discover other")
        << "GET"
        << "/api/native/mailboxes/discover/?email=a@corp.example&google=1" << 200;
    QTest::newRow("discover nonsense") << "GET"
                                       << "/api/native/mailboxes/discover/?email=nope" << 400;
}

// POST requests send an empty JSON object as the body.
void ServiceOrganizing::honestRefusals() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    const Reply reply = method == "GET"
                            ? service_.get(path.toStdString(), token_)
                            : service_.post(path.toStdString(), nlohmann::json::object(), token_);
    QCOMPARE(reply.status, status);
    if (status != 200) {
        QVERIFY(reply.json["error"].is_string());
    } else if (path.contains("gmail")) {
        QCOMPARE(reply.json["provider"], "google");
        QCOMPARE(reply.json["oauth"], true);
    } else {
        QCOMPARE(reply.json["imap_host"], "imap.corp.example");
        QCOMPARE(reply.json["guessed"], true);
    }
}

QTEST_GUILESS_MAIN(ServiceOrganizing)
#include "test_service_organizing.moc"
