// Every endpoint of the client against the real service when the answer is late or is a
// proxy's HTML error page: the client gives up at the endpoint's own deadline with a time-out
// error, reads the HTML page as "could not be reached" (never showing its markup), and the
// same request works as soon as the fault is gone, on the same client and session.
#include "client/service/errors.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"
#include "tests/support/await.h"
#include "tests/support/service_process.h"

#include <QElapsedTimer>
#include <QtTest>

#include <functional>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace std::chrono_literals;

namespace {

// The account the service is started with in initTestCase; the fixture and the sign-out rows log
// in with these same two values.
const std::string kUser = "tess@tarnwick.test";
const std::string kPassword = "tess-password-1";

// The one seam that shortens time-outs here: every endpoint keeps its verb and path and gets
// a deadline a fixed fraction of its own, so a 170 s translation still waits longest.
Endpoint shortened(const Endpoint& endpoint) {
    Endpoint quick = endpoint;
    // Worked example: a 170 s deadline becomes 850 ms, so the service is told to hold that answer
    // 4850 ms. The verb and path are copied unchanged, so the fault set for the full endpoint
    // still matches the shortened call.
    quick.timeout = endpoint.timeout / 200;
    return quick;
}

// How much longer than the shortened deadline the service holds the answer.
constexpr auto kHeldLonger = 4000ms;

const char* kProxyPage = "<html><head><title>502 Bad Gateway</title></head>"
                         "<body><h1>502 Bad Gateway</h1><hr>nginx</body></html>";

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Serialises the JSON compactly; the result becomes a request body only when a row supplies one.
QByteArray jsonBody(const nlohmann::json& body) {
    return QByteArray::fromStdString(body.dump());
}

// The account's objects that requests point at, made fresh for each request that uses
// one up (a sent draft, an undone move, a removed rule or mailbox).
class Fixture {
public:
    // Holds a reference to the service, so the service must be built first and must outlive the
    // fixture.
    explicit Fixture(ServiceProcess& service) : m_service(service) {}

    bool signIn() {
        // An empty token means the login failed; the mailbox lookup is skipped in that case.
        m_token = m_service.login(kUser, kPassword);
        if (m_token.empty())
            return false;
        // Takes the id of the first mailbox the bootstrap lists. A zero id below fails
        // initTestCase, because every mailbox-scoped row needs a real id.
        m_mailbox = m_service.get("/api/native/bootstrap/", m_token).json["mailboxes"][0]["id"];
        return m_mailbox != 0;
    }
    const std::string& token() const { return m_token; }
    QString mailbox() const { return QString::number(m_mailbox); }

    QString message(const std::string& folder = "inbox") {
        // The counter makes each subject distinct ("Fault 1", "Fault 2", …), so messages made for
        // different rows can be told apart.
        const std::int64_t id = m_service.deliver(
            {{"to", kUser},
             {"sender", "ann@example.com"},
             {"subject", "Fault " + std::to_string(++m_count)},
             {"body", "The first sentence. The second sentence here."},
             {"folder", folder},
             {"attachments", {{{"name", "a.txt"}, {"type", "text/plain"}, {"data", "aGVsbG8="}}}}});
        return QString::number(id);
    }
    QString archivedMessage() {
        const QString id = message();
        // Archives the fresh message first, so the undo row has a move it can undo.
        m_service.post("/api/native/messages/" + id.toStdString() + "/action/",
                       {{"action", "archive"}}, m_token);
        return id;
    }
    // A message of the archive as a server folder names it: its folder and ref.
    std::pair<QString, QString> folderMessage() {
        // The delivered message guarantees the archive folder is not empty. The page's first entry
        // is used, which may be an older archived message; any archived message serves.
        message("archive");
        const auto page = m_service.get("/api/native/mailboxes/" + mailbox().toStdString() +
                                            "/browse/messages/?folder=__ARCHIVE__",
                                        m_token);
        // dump() serialises the folder value, which puts quotes around a string. Removing the
        // quotes leaves the bare folder name that the browse query expects.
        return {text(page.json["folder"].dump()).remove(u'"'),
                text(page.json["messages"][0]["ref"].get<std::string>())};
    }
    nlohmann::json draft() {
        // A new id for each call, so one draft saved by one row never collides with another row's
        // draft.
        const std::string id = "draft-" + std::to_string(++m_count);
        return {{"id", id},
                {"version", 0},
                {"mailbox_id", m_mailbox},
                {"recipient", kUser},
                {"cc", ""},
                {"bcc", ""},
                {"subject", id},
                {"body", "Hi"},
                {"html", ""},
                {"reply_to_id", nullptr}};
    }
    // A draft stored on the service, as a send names it.
    nlohmann::json storedDraft() {
        const auto saved = m_service.post("/api/native/drafts/", draft(), m_token);
        // Keeps only the id and version of the saved draft; these two fields are the body the send
        // rows post.
        return {{"id", saved.json["draft"]["id"]}, {"version", saved.json["draft"]["version"]}};
    }
    QString rule() {
        // The pattern appears in no message this fixture delivers, so running or changing this
        // rule leaves the test mail untouched.
        const auto made = m_service.post(
            "/api/native/rules/", {{"contains", "nothing-matches"}, {"action", "read"}}, m_token);
        return QString::number(made.json["rule"]["id"].get<std::int64_t>());
    }
    QString extraMailbox() {
        // Made through the service's test route. Removing this extra mailbox therefore leaves the
        // fixture's own mailbox, which later rows still use.
        const auto made = m_service.post(
            "/__test__/mailbox",
            {{"user", kUser}, {"address", "extra" + std::to_string(++m_count) + "@example.com"}});
        return QString::number(made.json["id"].get<std::int64_t>());
    }
    nlohmann::json imapMailbox() {
        // Each call gets a new address, so adding an IMAP mailbox a second time in the same test
        // does not repeat an existing one.
        const std::string address = "imap" + std::to_string(++m_count) + "@corp.example";
        return {{"address", address},
                {"label", address},
                {"username", address},
                {"password", "secret"},
                {"imap_host", "imap.corp.example"},
                {"imap_port", 993},
                {"smtp_host", "smtp.corp.example"},
                {"smtp_port", 587},
                {"smtp_ssl", false}};
    }

private:
    ServiceProcess& m_service;
    std::string m_token;
    std::int64_t m_mailbox = 0;
    int m_count = 0;
};

Request with(QStringList pathValues, QList<QPair<QString, QString>> query = {},
             std::optional<nlohmann::json> body = std::nullopt) {
    // Path values are passed through in order. Query items are appended in the order given. A body
    // is set only when one is supplied; the summary row passes an empty object, so it still sends
    // "{}".
    Request request;
    request.pathValues = std::move(pathValues);
    for (const auto& [key, value] : query)
        request.query.addQueryItem(key, value);
    if (body)
        request.body = jsonBody(*body);
    return request;
}

// One test row: the endpoint under test and a factory that builds a fresh request. The factory may
// create service objects through the Fixture first.
struct Row {
    const char* name;
    Endpoint endpoint;
    std::function<Request(Fixture&)> request;
    bool signsOut = false; // answers only with a session it may end
};

// Every endpoint the client calls, with a request the service accepts.
std::vector<Row> everyEndpoint() {
    namespace e = endpoints;
    using F = Fixture;
    using J = nlohmann::json;
    // Row indices are positions in this list. The _data function and the test each rebuild it, so
    // the order must not depend on state.
    return {
        {"login", e::login,
         [](F&) {
             // The login row needs no session; it signs in afresh with the same credentials.
             return with({}, {}, J{{"email", kUser}, {"password", kPassword}, {"device", "Tests"}});
         }},
        {"logout", e::logout, [](F&) { return with({}); }, true},
        {"bootstrap", e::bootstrap, [](F&) { return with({}); }},
        {"messages page", e::messagesPage,
         [](F&) {
             return with({}, {{"before", "999999"}});
         }},
        {"drafts page", e::draftsPage, [](F&) { return with({}); }},
        {"changes", e::changes,
         [](F&) {
             return with({}, {{"after", "0"}});
         }},
        {"wait", e::wait,
         [](F&) {
             return with({}, {{"after", "999999"}});
         }},
        {"push", e::push,
         [](F&) {
             return with({}, {}, J{{"platform", "linux"}, {"token", "t1"}});
         }},
        {"preferences", e::preferences, [](F&) { return with({}); }},
        {"save preferences", e::savePreferences,
         [](F&) {
             return with({}, {}, J{{"theme", "dark"}});
         }},
        {"upload draft", e::uploadDraft, [](F& f) { return with({}, {}, f.draft()); }},
        {"draft before sending", e::storeDraftBeforeSending,
         [](F& f) { return with({}, {}, f.draft()); }},
        {"send text", e::sendText, [](F& f) { return with({}, {}, f.storedDraft()); }},
        {"send with attachments", e::sendWithAttachments,
         [](F& f) {
             // The plain text send and the send with attachments both name a freshly stored draft,
             // because a send uses the draft up.
             nlohmann::json body = f.storedDraft();
             body["attachments"] = {
                 {{"name", "b.txt"}, {"type", "text/plain"}, {"data", "aGVsbG8="}}};
             return with({}, {}, body);
         }},
        {"message", e::message, [](F& f) { return with({f.message()}); }},
        {"message state", e::messageState,
         [](F& f) {
             return with({f.message()}, {}, J{{"flagged", true}});
         }},
        {"message action", e::messageAction,
         [](F& f) {
             return with({f.message()}, {}, J{{"action", "archive"}});
         }},
        {"message undo", e::messageUndo, [](F& f) { return with({f.archivedMessage()}); }},
        {"message snooze", e::messageSnooze,
         [](F& f) {
             return with({f.message()}, {}, J{{"until", "2030-01-31T08:00:00Z"}});
         }},
        {"message summary", e::messageSummary,
         [](F& f) { return with({f.message()}, {}, nlohmann::json::object()); }},
        {"message translate", e::messageTranslate,
         [](F& f) {
             return with({f.message()}, {}, J{{"language", "Spanish"}});
         }},
        {"message attachments", e::messageAttachments, [](F& f) { return with({f.message()}); }},
        {"archive page", e::archivePage,
         [](F&) {
             return with({}, {{"folder", "archive"}});
         }},
        {"mailboxes", e::mailboxes, [](F&) { return with({}); }},
        {"add mailbox", e::addMailbox, [](F& f) { return with({}, {}, f.imapMailbox()); }},
        {"discover mailbox", e::discoverMailbox,
         [](F&) {
             return with({}, {{"email", "a@corp.example"}, {"google", "1"}});
         }},
        {"update mailbox", e::updateMailbox,
         [](F& f) {
             return with({f.mailbox()}, {}, J{{"group", "Work"}});
         }},
        {"remove mailbox", e::removeMailbox, [](F& f) { return with({f.extraMailbox()}); }},
        {"mailbox folders", e::mailboxFolders, [](F& f) { return with({f.mailbox()}); }},
        {"browse", e::browse, [](F& f) { return with({f.mailbox()}); }},
        {"browse messages", e::browseMessages,
         [](F& f) {
             return with({f.mailbox()}, {{"folder", "__ARCHIVE__"}});
         }},
        {"browse message", e::browseMessage,
         [](F& f) {
             // Each browse row makes its own archived message and passes its folder and ref. The
             // message row uses the query string; the action row sends them in the body.
             auto [folder, ref] = f.folderMessage();
             return with({f.mailbox()}, {{"folder", folder}, {"ref", ref}});
         }},
        {"browse action", e::browseAction,
         [](F& f) {
             auto [folder, ref] = f.folderMessage();
             return with({f.mailbox()}, {},
                         J{{"folder", folder.toStdString()},
                           {"ref", ref.toStdString()},
                           {"action", "flag"}});
         }},
        {"browse attachments", e::browseAttachments,
         [](F& f) {
             auto [folder, ref] = f.folderMessage();
             return with({f.mailbox()}, {{"folder", folder}, {"ref", ref}});
         }},
        {"oauth start", e::oauthStart, [](F&) { return with({"google"}); }},
        {"junk seen", e::junkSeen, [](F&) { return with({}); }},
        {"search", e::searchGet,
         [](F&) {
             return with({}, {{"q", "sentence"}});
         }},
        {"search more", e::searchPost,
         [](F&) {
             return with({}, {}, J{{"q", "sentence"}});
         }},
        {"rules", e::rules, [](F&) { return with({}); }},
        {"add rule", e::addRule,
         [](F&) {
             return with({}, {}, J{{"contains", "x"}, {"action", "flag"}});
         }},
        {"update rule", e::updateRule,
         [](F& f) {
             return with({f.rule()}, {}, J{{"enabled", false}});
         }},
        {"remove rule", e::removeRule, [](F& f) { return with({f.rule()}); }},
        {"run rule", e::runRule, [](F& f) { return with({f.rule()}); }},
    };
}

} // namespace

class TestEndpointFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Starts the real service with the test user. It must run before signIn, which talks to
        // it.
        QVERIFY(m_service.start(
            {"--user", text(kUser + ":" + kPassword), "--test-controls", "--wait-seconds", "1"}));
        // Every row's requests, and the final bootstrap check, use this session.
        QVERIFY(m_fixture.signIn());
    }

    void everyEndpointTimesOutAndReadsProxyPages_data() {
        QTest::addColumn<int>("row");
        const auto rows = everyEndpoint();
        // The row's name is the data tag. Only its index travels to the test, since a Row holds a
        // std::function.
        for (int i = 0; i < int(rows.size()); ++i)
            QTest::newRow(rows[i].name) << i;
    }
    void everyEndpointTimesOutAndReadsProxyPages() {
        QFETCH(int, row);
        // The row is copied out, so the temporary list can be dropped.
        const Row endpoint = everyEndpoint()[row];
        MailStore store;
        store.server = m_service.origin();
        store.token = text(m_fixture.token());
        // A row that signs out gets a session of its own, so the shared fixture session survives
        // the logout.
        if (endpoint.signsOut)
            store.token = text(m_service.login(kUser, kPassword));
        // Built once and sent twice, proxy page then real answer. The first attempt must use
        // nothing up for the retry to get 200.
        const Request request = endpoint.request(m_fixture);

        // A proxy in front of the service answers with its own HTML page.
        QVERIFY(setFault({{"path", pathOf(endpoint, request)},
                          {"status", 502},
                          {"content_type", "text/html"},
                          {"body", kProxyPage}}));
        // A 502 still resolves to a Reply here. The failure is expected to come from
        // MailboxApi::json, which must raise AccountError with the fixed text rather than the
        // page's markup.
        const tarnwick::Reply page = await(store.call(endpoint.endpoint, request));
        try {
            MailboxApi::json(page);
            QFAIL("an HTML page was read as an answer");
        } catch (const AccountError& failure) {
            QCOMPARE(failure.message(),
                     QStringLiteral("Tarnwick could not be reached. Try again."));
        }

        // Nothing was used up: the same request goes through once the proxy is back.
        const tarnwick::Reply answered = await(store.call(endpoint.endpoint, request));
        QCOMPARE(answered.status, 200);
        // A non-empty JSON answer shows the service really handled the retried request.
        QVERIFY(MailboxApi::json(answered).size() > 0);

        // The service holds the answer past the deadline: the client stops waiting at its
        // deadline, not when the answer comes.
        const Endpoint quick = shortened(endpoint.endpoint);
        // A new request, because the answered call may have used up the first one's draft, message
        // move, rule or mailbox.
        const Request late = endpoint.request(m_fixture);
        if (endpoint.signsOut)
            store.token = text(m_service.login(kUser, kPassword));
        QVERIFY(setFault({{"path", pathOf(endpoint, late)},
                          {"delay_ms", (quick.timeout + kHeldLonger).count()}}));
        QElapsedTimer timer;
        timer.start();
        try {
            // A timed-out call is expected to throw RequestFailed rather than resolve with a
            // Reply.
            await(store.call(quick, late));
            QFAIL("the request did not time out");
        } catch (const RequestFailed& failure) {
            QCOMPARE(failure.reason(), RequestFailed::Reason::TimedOut);
        }
        // Qt's coarse timers may fire up to 5 % early.
        QVERIFY2(timer.elapsed() >= quick.timeout.count() * 9 / 10, "gave up before its deadline");
        // The ceiling is one second before the held answer arrives; for 850 ms that is 4850 − 1000
        // = 3850 ms. So a client that waited for the answer fails this check.
        QVERIFY2(timer.elapsed() < (quick.timeout + kHeldLonger).count() - 1000,
                 "waited for the late answer");

        // The client is not left stuck on the abandoned request.
        store.token = text(m_fixture.token());
        QCOMPARE(await(store.call(endpoints::bootstrap)).status, 200);
    }

    void cleanupTestCase() {
        // The late answers still held come out without harming the service.
        QTest::qWait(int(kHeldLonger.count()) + 1000);
        QCOMPARE(m_service.get("/api/native/bootstrap/", m_fixture.token()).status, 200);
    }

private:
    static std::string pathOf(const Row& row, const Request& request) {
        // Built against an empty origin, so only the path is taken. Query values are ignored, and
        // the fault matches however the row fills them.
        return ServiceClient::urlFor(QString(), row.endpoint, request).path().toStdString();
    }
    bool setFault(const nlohmann::json& fault) {
        // Any status other than 200 means the fault was not installed, and the QVERIFY around it
        // stops the row.
        return m_service.post("/__test__/fault", fault).status == 200;
    }

    ServiceProcess m_service;
    // Declared after m_service, so the service it refers to is already constructed when the
    // fixture is built.
    Fixture m_fixture{m_service};
};

QTEST_GUILESS_MAIN(TestEndpointFaults)
#include "test_endpoint_faults.moc"
