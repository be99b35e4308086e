// Joining mailboxes to an account on the real service: discovery of an address, the
// provider sign-in answered on the service's own consent page by a browser, IMAP mailboxes
// with their sealed password, and changing and removing mailboxes.
#include "tests/support/service_process.h"

#include "auth/sealing_key.h"
#include "db/database.h"
#include "mail/imap_mailboxes.h"
#include "util/sealed_box.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

#include <map>
#include <regex>
#include <set>

using tarnwick::testing::Reply;
using tarnwick::testing::ServiceProcess;

namespace {

const std::string kAlice = "alice@tarnwick.test";
const std::string kBob = "bob@tarnwick.test";
// Path of the consent page; used to cut absolute URLs down to a path and as the action the page's
// form must post to.
const std::string kConsentPath = "/oauth/consent/";

// A browser as far as the consent page needs one: it keeps the cookies it is given and
// sends them back, and it submits the page's form the way a browser does.
class Browser {
public:
    // One HTTP client per Browser, so each browser keeps its own cookies apart from every other.
    explicit Browser(const ServiceProcess& service) : client_("127.0.0.1", service.port()) {}

    Reply open(const std::string& url) {
        const std::string path = url.substr(url.find(kConsentPath));
        return keep(client_.Get(path, cookieHeader()));
    }

    // Submits the consent form shown last with these fields; a "state" among them replaces
    // the form's own.
    Reply submit(const std::map<std::string, std::string>& fields) {
        httplib::Params params(fields.begin(), fields.end());
        // count checks whether the key is present, so a caller can send an empty state on purpose
        // and it is not replaced by the remembered one.
        if (!fields.count("state")) {
            params.emplace("state", formState_);
        }
        // Posts to the action of the last page that had a form, with the stored cookies, and the
        // reply becomes the current page.
        return keep(client_.Post(formAction_, cookieHeader(), params));
    }

    const std::string& formState() const { return formState_; }
    const std::string& formAction() const { return formAction_; }
    const std::string& page() const { return page_.body; }

private:
    // Remembers the form of a page that has one, as a browser's back button would.
    void rememberForm() {
        // Compiled once; captures the value of the hidden state input and relies on name coming
        // before value, as the page writes them.
        static const std::regex state(R"re(name="state" value="([^"]*)")re");
        static const std::regex action(R"re(<form method="post" action="([^"]*)")re");
        std::smatch found;
        // Only a match overwrites, so an error page without a form keeps the earlier state and
        // action.
        if (std::regex_search(page_.body, found, state)) {
            formState_ = found[1].str();
        }
        if (std::regex_search(page_.body, found, action)) {
            formAction_ = found[1].str();
        }
    }

    httplib::Headers cookieHeader() const {
        std::string cookies;
        for (const auto& [name, value] : cookies_) {
            // Joins the cookies as a browser does, e.g. "a=1; b=2", in name order because cookies_
            // is a std::map.
            cookies += (cookies.empty() ? "" : "; ") + name + "=" + value;
        }
        // Sends no Cookie header at all until some cookie has been set.
        return cookies.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", cookies}};
    }

    Reply keep(const httplib::Result& result) {
        // A failed request carries no headers, so no cookies are read, but toReply below still
        // records the failure as the page.
        if (result) {
            for (const auto& [name, value] : result->headers) {
                if (name == "Set-Cookie") {
                    // Keeps only the name=value part before the first ';', dropping attributes,
                    // e.g. "sid=abc; Path=/; HttpOnly" stores sid as "abc"; a later cookie of the
                    // same name replaces it.
                    const std::string pair = value.substr(0, value.find(';'));
                    cookies_[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
                }
            }
        }
        page_ = tarnwick::testing::toReply(result);
        rememberForm();
        return page_;
    }

    httplib::Client client_;
    // Cookie jar, from name to value.
    std::map<std::string, std::string> cookies_;
    // The last reply, whether or not it succeeded.
    Reply page_;
    std::string formState_;
    std::string formAction_;
};

// A complete, valid IMAP mailbox request; the refusal tests change one key at a time, and the
// password has surrounding blanks and a distinctive word that can be searched for at rest.
nlohmann::json imapBody(const std::string& address) {
    return {{"address", address},
            {"label", address},
            {"username", address},
            {"password", " Zq7 unique-imap-secret "},
            {"imap_host", "imap.corp.example"},
            {"imap_port", 993},
            {"smtp_host", "smtp.corp.example"},
            {"smtp_port", 587},
            {"smtp_ssl", false}};
}

// Empty when the file cannot be opened, as for a write-ahead log that does not exist.
std::string fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

} // namespace

// All test functions share one running service, so mailboxes pile up from test to test; tests
// compare counts before and after rather than absolute numbers.
class ServiceAccounts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void discovery_data();
    void discovery();
    void oauthJoinsAMailboxWithMail();
    void consentBelongsToItsUserAndBrowser();
    void consentIsOneTimeAndUnforgeable_data();
    void consentIsOneTimeAndUnforgeable();
    void reconnectGivesFullAccessBack();
    void imapSettingsRefused_data();
    void imapSettingsRefused();
    void imapMailboxKeepsItsPasswordSealed();
    void changeAndRemoveMailboxes();

private:
    std::string startOAuth(const std::string& provider, const std::string& token,
                           const std::string& hint = {});
    // Joins a mailbox through the consent page in a browser of its own; returns its record.
    nlohmann::json joinByOAuth(const std::string& provider, const std::string& address,
                               const std::string& token, bool fullAccess = true);
    nlohmann::json mailboxes(const std::string& token);
    nlohmann::json mailboxById(const std::string& token, const nlohmann::json& id);

    // Started once in initTestCase and used by every test.
    ServiceProcess service_;
    // Bearer token of the first user, set by initTestCase.
    std::string alice_;
    // Bearer token of the second user, set by initTestCase.
    std::string bob_;
};

// Runs once before any test: starts the service with two users given as "email:password" and logs
// both in.
void ServiceAccounts::initTestCase() {
    QVERIFY(service_.start({"--user", QString::fromStdString(kAlice + ":alice-password-1"),
                            "--user", QString::fromStdString(kBob + ":bob-password-1")}));
    alice_ = service_.login(kAlice, "alice-password-1");
    bob_ = service_.login(kBob, "bob-password-1");
    // An empty token means a login failed, and no test can run without both.
    QVERIFY(!alice_.empty() && !bob_.empty());
}

// Asks the service to begin a provider sign-in for the token's user and returns the consent page
// URL, or an empty string after a warning.
std::string ServiceAccounts::startOAuth(const std::string& provider, const std::string& token,
                                        const std::string& hint) {
    // The hint is appended unencoded; callers pass plain addresses.
    const std::string query = hint.empty() ? "" : "?login_hint=" + hint;
    // The POST has an empty body; the token decides whose consent this is.
    const Reply reply =
        service_.postRaw("/api/native/oauth/" + provider + "/start/" + query, "", token);
    if (reply.status != 200 || !reply.json.contains("url")) {
        qWarning("start failed: %d %s", reply.status, reply.body.c_str());
        return {};
    }
    // The JSON string converts implicitly to std::string.
    return reply.json["url"];
}

nlohmann::json ServiceAccounts::joinByOAuth(const std::string& provider, const std::string& address,
                                            const std::string& token, bool fullAccess) {
    // A fresh browser with no cookies, so the consent is bound to this browser alone.
    Browser browser(service_);
    if (browser.open(startOAuth(provider, token)).status != 200) {
        return nullptr;
    }
    std::map<std::string, std::string> fields = {{"address", address}, {"decision", "allow"}};
    // Without the full_access field the mailbox joins read-only, as the reconnect test shows with
    // can_modify false.
    if (fullAccess) {
        fields["full_access"] = "yes";
    }
    // Any non-200 answer yields null; so does a mailbox with this exact address never appearing.
    if (browser.submit(fields).status != 200) {
        return nullptr;
    }
    // Returns the first mailbox whose address matches exactly.
    for (const auto& box : mailboxes(token)) {
        if (box["address"] == address) {
            return box;
        }
    }
    return nullptr;
}

nlohmann::json ServiceAccounts::mailboxes(const std::string& token) {
    // Reads the "mailboxes" array of the listing reply.
    return service_.get("/api/native/mailboxes/", token).json["mailboxes"];
}

nlohmann::json ServiceAccounts::mailboxById(const std::string& token, const nlohmann::json& id) {
    // Linear search comparing JSON ids; null when no mailbox has the id.
    for (const auto& box : mailboxes(token)) {
        if (box["id"] == id) {
            return box;
        }
    }
    return nullptr;
}

void ServiceAccounts::discovery_data() {
    QTest::addColumn<QString>("query");
    // Keys the reply must have with these values; a null value means the key must be absent.
    QTest::addColumn<QString>("expected");
    // google=1 marks the client as able to do Google sign-in; without it a Gmail address gets
    // oauth false.
    QTest::newRow("gmail") << "email=a@gmail.com&google=1"
                           << R"({"provider":"google","oauth":true})";
    // Blanks sent as %20, mixed case and the googlemail domain still resolve to Google.
    QTest::newRow("googlemail, case and blanks") << "email=%20A@GoogleMail.COM%20&google=1"
                                                 << R"({"provider":"google","oauth":true})";
    // A Google address for a client without Google sign-in gets no disclosure text.
    QTest::newRow("gmail for a client without Google sign-in")
        << "email=a@gmail.com"
        << R"({"provider":"google","oauth":false,"disclosure":null})";
    // Each Microsoft domain becomes its own row, named by the domain, and expects sign-in with no
    // disclosure.
    for (const char* domain : {"outlook.com", "hotmail.com", "live.com", "msn.com"}) {
        QTest::newRow(domain) << QString("email=a@%1&google=1").arg(domain)
                              << R"({"provider":"microsoft","oauth":true,"disclosure":null})";
    }
    // A known IMAP provider gets fixed settings with guessed false, and the username is the whole
    // address.
    QTest::newRow("icloud") << "email=a@icloud.com&google=1"
                            << R"({"provider":"imap","imap_host":"imap.mail.me.com","imap_port":993,
               "smtp_host":"smtp.mail.me.com","smtp_port":587,"smtp_ssl":false,
               "username":"a@icloud.com","guessed":false})";
    // Only the listed keys are checked; the others may take any value.
    QTest::newRow("yahoo") << "email=a@yahoo.com&google=1"
                           << R"({"provider":"imap","smtp_port":465,"smtp_ssl":true,
                                  "guessed":false})";
    // An unknown domain gets settings guessed by putting imap. and smtp. before the lower-cased
    // domain, while the username keeps the address's own case.
    QTest::newRow("own domain")
        << "email=Me@Corp.Example&google=1"
        << R"({"provider":"imap","imap_host":"imap.corp.example","imap_port":993,
               "smtp_host":"smtp.corp.example","smtp_port":587,"smtp_ssl":false,
               "username":"Me@Corp.Example","guessed":true,"oauth":null,"help":null})";
    // The domain is matched as a whole, so a name ending in gmail.com is not Google.
    QTest::newRow("a domain that only ends like gmail") << "email=a@notgmail.com&google=1"
                                                        << R"({"provider":"imap","guessed":true})";
    // Nor is a name that only starts with gmail.com; its guessed host is built from the full
    // domain.
    QTest::newRow("a domain that only starts like gmail")
        << "email=a@gmail.com.example&google=1"
        << R"({"provider":"imap","imap_host":"imap.gmail.com.example"})";
    QTest::newRow("not an address") << "email=nope&google=1"
                                    << R"({"status":400})";
    QTest::newRow("no address") << "google=1"
                                << R"({"status":400})";
}

void ServiceAccounts::discovery() {
    QFETCH(QString, query);
    QFETCH(QString, expected);
    const Reply reply =
        service_.get("/api/native/mailboxes/discover/?" + query.toStdString(), alice_);
    // A "status" key marks an error row; any other row lists keys the reply must have.
    const nlohmann::json wanted = nlohmann::json::parse(expected.toStdString());
    if (wanted.contains("status")) {
        // Error rows need the given status and a text error, and nothing more is checked.
        QCOMPARE(reply.status, wanted["status"].get<int>());
        QVERIFY(reply.json["error"].is_string());
        return;
    }
    QCOMPARE(reply.status, 200);
    for (const auto& [key, value] : wanted.items()) {
        if (value.is_null()) {
            // A null expected value means the reply must not have the key at all.
            QVERIFY2(!reply.json.contains(key), key.c_str());
        } else {
            QCOMPARE(reply.json[key], value);
        }
    }
    // What the app shows before Google's sign-in, and the help for app passwords.
    if (reply.json["provider"] == "google" && reply.json["oauth"] == true) {
        QVERIFY(!reply.json["disclosure"].get<std::string>().empty());
    }
    // Replies without "guessed" default to true here and skip the check, so only known IMAP
    // providers must carry an https help_url and a help text; rfind(prefix, 0) == 0 is a
    // starts-with test.
    if (reply.json.value("guessed", true) == false) {
        QVERIFY(reply.json["help_url"].get<std::string>().rfind("https://", 0) == 0);
        QVERIFY(!reply.json["help"].get<std::string>().empty());
    }
}

void ServiceAccounts::oauthJoinsAMailboxWithMail() {
    const std::string url = startOAuth("google", alice_);
    // The start URL must begin with the service's own origin, the consent path and "?state=".
    QVERIFY(url.rfind(service_.origin().toStdString() + kConsentPath + "?state=", 0) == 0);
    const std::size_t before = mailboxes(alice_).size();

    Browser browser(service_);
    const Reply page = browser.open(url);
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.rfind("text/html", 0) == 0);
    // The consent page must show this text and the address of the account it joins.
    QVERIFY(page.body.find("cannot reach Google") != std::string::npos);
    QVERIFY(page.body.find(kAlice) != std::string::npos); // the account it joins
    // The form posts back to the consent path itself.
    QCOMPARE(browser.formAction(), kConsentPath);
    // Opening the page again in the same browser changes nothing.
    QCOMPARE(browser.open(url).status, 200);

    // The address has surrounding blanks; the stored mailbox shows it trimmed.
    const Reply done = browser.submit(
        {{"address", " alice.home@gmail.com "}, {"full_access", "yes"}, {"decision", "allow"}});
    QCOMPARE(done.status, 200);
    QVERIFY(done.body.find("alice.home@gmail.com") != std::string::npos);

    const nlohmann::json boxes = mailboxes(alice_);
    QCOMPARE(boxes.size(), before + 1);
    // The new mailbox is expected last in the listing.
    const nlohmann::json& joined = boxes.back();
    QCOMPARE(joined["address"], "alice.home@gmail.com");
    QCOMPARE(joined["provider"], "google");
    QCOMPARE(joined["label"], "Gmail");
    // full_access "yes" gives a mailbox that can modify mail.
    QCOMPARE(joined["can_modify"], true);
    QCOMPARE(joined["last_error"], "");

    // Its mail arrives through synchronisation like any other: inbox and sent mail.
    std::set<std::string> folders;
    // Collects the folders of every change that belongs to the new mailbox's id.
    for (const auto& message : service_.allChanges(alice_)) {
        if (message["mailbox_id"] == joined["id"]) {
            folders.insert(message["folder"].get<std::string>());
        }
    }
    QVERIFY(folders.count("inbox") == 1);
    // An integer id dumps as plain digits, so it can go straight into the path.
    const Reply folderList = service_.get(
        "/api/native/mailboxes/" + joined["id"].dump() + "/browse/messages/?folder=INBOX", alice_);
    QCOMPARE(folderList.status, 200);
    QVERIFY(!folderList.json["messages"].empty());
}

void ServiceAccounts::consentBelongsToItsUserAndBrowser() {
    const std::size_t aliceBefore = mailboxes(alice_).size();
    const std::size_t bobBefore = mailboxes(bob_).size();
    const std::string url = startOAuth("microsoft", alice_);
    Browser alices(service_);
    QCOMPARE(alices.open(url).status, 200);
    // The state is taken before the other browser tries, for the forged post below.
    const std::string state = alices.formState();

    // Bob's browser has the link too (copied, or seen in a shared screen), but Alice's
    // browser opened it first: Bob can neither see the page nor answer it.
    Browser bobs(service_);
    // The first browser to open the link holds the consent, and another browser gets 403 even with
    // the same URL.
    QCOMPARE(bobs.open(url).status, 403);
    // A client with no cookies but the second user's bearer token posts the real state; the token
    // alone does not let another user answer.
    httplib::Client bare("127.0.0.1", service_.port());
    const Reply forged = tarnwick::testing::toReply(bare.Post(
        kConsentPath, httplib::Headers{{"Authorization", "Bearer " + bob_}},
        httplib::Params{{"state", state}, {"address", "bob@outlook.com"}, {"decision", "allow"}}));
    QCOMPARE(forged.status, 403);
    // Neither user gained a mailbox from the refused attempts.
    QCOMPARE(mailboxes(alice_).size(), aliceBefore);
    QCOMPARE(mailboxes(bob_).size(), bobBefore);

    // Alice's own answer still works, and the mailbox joins her account only.
    QCOMPARE(alices.submit({{"address", "alice@outlook.com"}, {"decision", "allow"}}).status, 200);
    QCOMPARE(mailboxes(alice_).size(), aliceBefore + 1);
    QCOMPARE(mailboxes(bob_).size(), bobBefore);

    // Bob's own consent joins his account, whoever's browser answers it.
    QVERIFY(!joinByOAuth("microsoft", "bob@outlook.com", bob_).is_null());
    QCOMPARE(mailboxes(alice_).size(), aliceBefore + 1);
    QCOMPARE(mailboxes(bob_).size(), bobBefore + 1);
}

void ServiceAccounts::consentIsOneTimeAndUnforgeable_data() {
    // A first answer from the browser that owns the consent, then its "allow" with the
    // page's real state.
    QTest::addColumn<QString>("firstDecision");
    QTest::addColumn<QString>("firstState"); // "real", or what replaces it
    QTest::addColumn<int>("firstStatus");
    QTest::addColumn<int>("secondStatus");
    const QString real = "real";
    // An allowed consent is used up: the same state answered again gets 400.
    QTest::newRow("answered twice") << "allow" << real << 200 << 400;
    // A decline also uses the consent up, and it joins nothing.
    QTest::newRow("declined, then allowed") << "deny" << real << 200 << 400;
    // A wrong state is refused without using up the real consent, so the later allow still works.
    QTest::newRow("state changed in one digit") << "allow"
                                                << "altered" << 400 << 200;
    // A made-up state of the real length is refused the same way.
    QTest::newRow("state made up") << "allow" << QString(64, 'a') << 400 << 200;
    // The empty string is sent as the state, because submit only fills in states the caller leaves
    // out.
    QTest::newRow("no state") << "allow"
                              << "" << 400 << 200;
}

void ServiceAccounts::consentIsOneTimeAndUnforgeable() {
    QFETCH(QString, firstDecision);
    QFETCH(QString, firstState);
    QFETCH(int, firstStatus);
    QFETCH(int, secondStatus);
    const std::size_t before = mailboxes(alice_).size();
    Browser browser(service_);
    QCOMPARE(browser.open(startOAuth("google", alice_)).status, 200);
    std::string state = browser.formState();
    if (firstState == "altered") {
        // Sets the last character to '1' if it was '0' and to '0' otherwise, so the result always
        // differs from the real state.
        state.back() = state.back() == '0' ? '1' : '0';
    } else if (firstState != "real") {
        state = firstState.toStdString();
    }
    const std::map<std::string, std::string> allow = {
        {"address", "alice.work@gmail.com"}, {"full_access", "yes"}, {"decision", "allow"}};
    std::map<std::string, std::string> first = allow;
    first["decision"] = firstDecision.toStdString();
    // Giving the state explicitly stops submit adding the remembered one.
    first["state"] = state;
    const Reply firstReply = browser.submit(first);
    QCOMPARE(firstReply.status, firstStatus);
    // The second answer omits the state, so submit sends the page's real one.
    QCOMPARE(browser.submit(allow).status, secondStatus);

    // Expected new mailboxes: "answered twice" 1 + 0 = 1, "declined, then allowed" 0 + 0 = 0,
    // "state made up" 0 + 1 = 1.
    const std::size_t joined =
        (firstDecision == "allow" && firstStatus == 200 ? 1 : 0) + (secondStatus == 200 ? 1 : 0);
    QCOMPARE(mailboxes(alice_).size(), before + joined);
    // Leave no mailbox behind for the next row.
    for (const auto& box : mailboxes(alice_)) {
        if (box["address"] == "alice.work@gmail.com") {
            // Each deletion must succeed, or the next row would start with this address already
            // joined.
            QCOMPARE(service_.del("/api/native/mailboxes/" + box["id"].dump() + "/", alice_).status,
                     200);
        }
    }
}

void ServiceAccounts::reconnectGivesFullAccessBack() {
    const nlohmann::json readOnly =
        joinByOAuth("microsoft", "alice.ro@hotmail.com", alice_, /*fullAccess=*/false);
    QVERIFY(!readOnly.is_null());
    QCOMPARE(readOnly["can_modify"], false);
    const std::string path = "/api/native/mailboxes/" + readOnly["id"].dump() + "/";
    // Full access cannot be taken by a plain change: only through the consent page.
    QCOMPARE(service_.patch(path, {{"can_modify", true}}, alice_).status, 400);
    QCOMPARE(mailboxById(alice_, readOnly["id"])["can_modify"], false);
    const std::size_t before = mailboxes(alice_).size();

    Browser browser(service_);
    // A hint naming an existing mailbox of this provider makes the consent a renewal of that
    // mailbox.
    QCOMPARE(browser.open(startOAuth("microsoft", alice_, "alice.ro@hotmail.com")).status, 200);
    // The renewal's address is shown in a read-only field.
    QVERIFY(browser.page().find("value=\"alice.ro@hotmail.com\" readonly") != std::string::npos);
    // A renewal's address is fixed: another address typed into the form changes nothing.
    QCOMPARE(browser
                 .submit({{"address", "someone.else@hotmail.com"},
                          {"full_access", "yes"},
                          {"decision", "allow"}})
                 .status,
             200);
    // No mailbox is added: the renewal updates the existing one.
    QCOMPARE(mailboxes(alice_).size(), before);
    const nlohmann::json renewed = mailboxById(alice_, readOnly["id"]);
    QCOMPARE(renewed["can_modify"], true);
    QCOMPARE(renewed["address"], "alice.ro@hotmail.com");
    // After renewal the mailbox's folder listing answers 200.
    QCOMPARE(service_.get(path + "folders/", alice_).status, 200);
}

void ServiceAccounts::imapSettingsRefused_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // JSON; "absent" removes the key
    QTest::addColumn<int>("status");
    // Each row changes one key of the valid body and expects the status and an error text.
    QTest::newRow("no address") << "address"
                                << "absent" << 400;
    QTest::newRow("not an address") << "address"
                                    << R"("me at corp")" << 400;
    QTest::newRow("no username") << "username"
                                 << R"("  ")" << 400;
    QTest::newRow("empty password") << "password"
                                    << R"("")" << 400;
    QTest::newRow("password not text") << "password"
                                       << "12345" << 400;
    QTest::newRow("no IMAP server") << "imap_host"
                                    << "absent" << 400;
    QTest::newRow("IMAP server with a blank") << "imap_host"
                                              << R"("imap corp.example")" << 400;
    QTest::newRow("SMTP server with empty label") << "smtp_host"
                                                  << R"("smtp..corp.example")" << 400;
    // Ports outside 1 to 65535 are refused, for IMAP and SMTP alike.
    QTest::newRow("port 0") << "imap_port"
                            << "0" << 400;
    QTest::newRow("port above 65535") << "smtp_port"
                                      << "65536" << 400;
    // Types are strict: a port given as text is refused, and so is a flag given as text.
    QTest::newRow("port as text") << "imap_port"
                                  << R"("993")" << 400;
    QTest::newRow("ssl not a flag") << "smtp_ssl"
                                    << R"("yes")" << 400;
    // The first user's own account address in other letter case gives 409, so an address already
    // joined is matched without regard to case.
    QTest::newRow("already connected") << "address"
                                       << R"("Alice@Tarnwick.Test")" << 409;
}

void ServiceAccounts::imapSettingsRefused() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, status);
    nlohmann::json body = imapBody("refused@corp.example");
    if (value == "absent") {
        // "absent" drops the key altogether.
        body.erase(key.toStdString());
    } else {
        // The value is parsed as JSON, so "12345" becomes a number and "\"  \"" a string of
        // blanks.
        body[key.toStdString()] = nlohmann::json::parse(value.toStdString());
    }
    const std::size_t before = mailboxes(alice_).size();
    const Reply reply = service_.post("/api/native/mailboxes/", body, alice_);
    QCOMPARE(reply.status, status);
    QVERIFY(!reply.json["error"].get<std::string>().empty());
    // A refused request stores no mailbox.
    QCOMPARE(mailboxes(alice_).size(), before);
}

void ServiceAccounts::imapMailboxKeepsItsPasswordSealed() {
    const nlohmann::json body = imapBody("alice@corp.example");
    const Reply reply = service_.post("/api/native/mailboxes/", body, alice_);
    QCOMPARE(reply.status, 200);
    const nlohmann::json& box = reply.json["mailbox"];
    QCOMPARE(box["address"], "alice@corp.example");
    QCOMPARE(box["label"], "alice@corp.example");
    QCOMPARE(box["provider"], "imap");
    QCOMPARE(box["can_modify"], true);
    // The stored mailbox carries a last_error that mentions IMAP, yet it is still created.
    QVERIFY(box["last_error"].get<std::string>().find("IMAP") != std::string::npos);
    // The listing shows the same record the creation returned.
    QCOMPARE(mailboxById(alice_, box["id"]), box);

    // Not in the database file nor its write-ahead log, in any form of the text.
    const std::string password = body["password"];
    const QString database = service_.databasePath();
    // The database and its write-ahead log are read as raw bytes.
    for (const QString& file : {database, database + "-wal"}) {
        const std::string bytes = fileBytes(file);
        // The main file must have content; the log may be empty or absent.
        QVERIFY(!bytes.empty() || file.endsWith("-wal"));
        // Only the distinctive part of the password is searched, so its surrounding blanks do not
        // matter.
        QVERIFY2(bytes.find("unique-imap-secret") == std::string::npos, qPrintable(file));
    }
    // The key lies beside the database, for its owner alone, and opens the sealed password.
    const QString keyFile =
        QString::fromStdString(tarnwick::service::sealingKeyPath(database.toStdString()));
    QCOMPARE(QFileInfo(keyFile).size(), qint64(32));
    struct stat keyInfo {};
    QCOMPARE(stat(keyFile.toLocal8Bit().constData(), &keyInfo), 0);
    // Only the owner may read or write the key.
    QCOMPARE(keyInfo.st_mode & 0777, mode_t(0600));
    {
        // Opens a separate connection on the same file while the service runs; the block closes it
        // before the test goes on.
        tarnwick::service::Database db(database.toStdString());
        tarnwick::service::Transaction tx(db);
        auto row = tx.query("SELECT sealed_password, username, imap_host, imap_port, smtp_port "
                            "FROM imap_accounts WHERE mailbox_id = ?",
                            box["id"].get<std::int64_t>());
        QVERIFY(row.step());
        // The key file exists, so this loads the service's key; the context is derived from the
        // mailbox id, which ties the seal to this row.
        const auto opened = tarnwick::service::openSecret(
            tarnwick::service::loadOrCreateSealingKey(keyFile.toStdString()), row.blob(0),
            tarnwick::service::imapPasswordContext(box["id"].get<std::int64_t>()));
        QVERIFY(opened.has_value());
        // The opened password matches the request's password exactly, surrounding blanks included.
        QCOMPARE(*opened, password); // blanks and all
        // The other settings are stored as plain columns and must match the request.
        const nlohmann::json stored = {{"username", row.text(1)},
                                       {"imap_host", row.text(2)},
                                       {"imap_port", row.integer(3)},
                                       {"smtp_port", row.integer(4)}};
        QCOMPARE(stored, nlohmann::json({{"username", "alice@corp.example"},
                                         {"imap_host", "imap.corp.example"},
                                         {"imap_port", 993},
                                         {"smtp_port", 587}}));
    }

    // A key file that others may read is not used: the mailbox is refused, not stored
    // under a key that may have leaked.
    QVERIFY(
        QFile::setPermissions(keyFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const Reply unsafe =
        service_.post("/api/native/mailboxes/", imapBody("alice2@corp.example"), alice_);
    // The mode is restored before any check, so a failing check cannot leave the key unusable for
    // later tests.
    QVERIFY(QFile::setPermissions(keyFile, QFile::ReadOwner | QFile::WriteOwner));
    // 503 shows the service refuses to seal under that key rather than storing the mailbox.
    QCOMPARE(unsafe.status, 503);
    QVERIFY(!unsafe.json["error"].get<std::string>().empty());
    // The same request succeeds once the mode is safe, so the refusal came from the mode alone.
    QCOMPARE(
        service_.post("/api/native/mailboxes/", imapBody("alice2@corp.example"), alice_).status,
        200);
}

void ServiceAccounts::changeAndRemoveMailboxes() {
    const nlohmann::json joined = joinByOAuth("google", "alice.trip@gmail.com", alice_);
    QVERIFY(!joined.is_null());
    const std::string path = "/api/native/mailboxes/" + joined["id"].dump() + "/";

    const Reply labelled =
        service_.patch(path, {{"label", " Travel "}, {"group", "Family"}}, alice_);
    QCOMPARE(labelled.status, 200);
    QCOMPARE(labelled.json["mailbox"]["label"], "Travel");
    QCOMPARE(labelled.json["mailbox"]["group"], "Family");
    // A change touches only the keys it gives; the label set earlier stays.
    const Reply signedBox = service_.patch(path, {{"signature", "Alice\n"}}, alice_);
    QCOMPARE(signedBox.json["mailbox"]["signature"], "Alice\n");
    QCOMPARE(signedBox.json["mailbox"]["label"], "Travel"); // other settings kept
    // null clears the label to an empty string.
    QCOMPARE(service_.patch(path, {{"label", nullptr}}, alice_).json["mailbox"]["label"], "");
    // A non-text label, a 101-character label and an empty change are each refused with 400.
    QCOMPARE(service_.patch(path, {{"label", 7}}, alice_).status, 400);
    QCOMPARE(service_.patch(path, {{"label", std::string(101, 'x')}}, alice_).status, 400);
    QCOMPARE(service_.patch(path, nlohmann::json::object(), alice_).status, 400);

    // Bob cannot change or remove Alice's mailbox, and learns nothing of it.
    const Reply foreignPatch = service_.patch(path, {{"label", "Bob's"}}, bob_);
    const Reply foreignDelete = service_.del(path, bob_);
    // Another user gets 404, not 403, for a mailbox that is not theirs.
    QCOMPARE(foreignPatch.status, 404);
    QCOMPARE(foreignDelete.status, 404);
    // The body matches that for an id that does not exist, so the reply does not show whether the
    // mailbox exists.
    QCOMPARE(foreignDelete.body, service_.del("/api/native/mailboxes/99999999/", bob_).body);
    // The refused changes left the group as it was.
    QCOMPARE(mailboxById(alice_, joined["id"])["group"], "Family");

    // Removal takes the mailbox's mail with it.
    const auto countMail = [&] {
        int count = 0;
        for (const auto& message : service_.allChanges(alice_)) {
            count += message["mailbox_id"] == joined["id"] ? 1 : 0;
        }
        return count;
    };
    // There must be some mail first, or the zero after removal would prove nothing.
    QVERIFY(countMail() > 0);
    QCOMPARE(service_.del(path, alice_).status, 200);
    QVERIFY(mailboxById(alice_, joined["id"]).is_null());
    QCOMPARE(countMail(), 0);
    // A second removal of the same mailbox finds nothing and gives 404.
    QCOMPARE(service_.del(path, alice_).status, 404);

    // An IMAP mailbox's settings and sealed password go with it.
    const Reply imap =
        service_.post("/api/native/mailboxes/", imapBody("alice.old@corp.example"), alice_);
    QCOMPARE(imap.status, 200);
    const nlohmann::json imapId = imap.json["mailbox"]["id"];
    QCOMPARE(service_.del("/api/native/mailboxes/" + imapId.dump() + "/", alice_).status, 200);
    {
        tarnwick::service::Database db(service_.databasePath().toStdString());
        tarnwick::service::Transaction tx(db);
        // The mailbox's row in imap_accounts, with its sealed password, is gone after removal.
        QVERIFY(!tx.query("SELECT 1 FROM imap_accounts WHERE mailbox_id = ?",
                          imapId.get<std::int64_t>())
                     .step());
    }

    // The account's own mailbox stays.
    const nlohmann::json own = mailboxes(alice_)[0];
    QCOMPARE(own["provider"], "tarnwick");
    // The account's own mailbox cannot be removed; the request gets 400.
    QCOMPARE(service_.del("/api/native/mailboxes/" + own["id"].dump() + "/", alice_).status, 400);
}

// Generates main() with a QCoreApplication; the .moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(ServiceAccounts)
#include "test_service_accounts.moc"
