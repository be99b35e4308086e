// The service killed with SIGKILL at a random moment while clients page, flag, archive, undo
// and send: the database it restarts on passes SQLite's integrity check, and every change it
// confirmed with 200 before it died is still there afterwards. A change whose answer never
// came may have happened or not, but never twice.
#include "tests/support/service_process.h"

#include <QRandomGenerator>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

using tarnwick::testing::Reply;
using tarnwick::testing::ServiceProcess;
using tarnwick::testing::toReply;

namespace {

const std::string kSender = "kim@tarnwick.test";
const std::string kRecipient = "lou@tarnwick.test";
constexpr int kWorkers = 4;
constexpr int kRounds = 3;

std::string messagePath(std::int64_t id, const std::string& rest = "") {
    return "/api/native/messages/" + std::to_string(id) + "/" + rest;
}

// What one client was told, or was still waiting to hear, about the mail it changed.
struct Ledger {
    // The flag of one message: the last value confirmed, and a change in flight.
    std::int64_t flagged = 0;
    bool flagConfirmed = false;
    std::optional<bool> flagPending;

    // The message moved to the archive and back: undo gives it a new id.
    std::int64_t moving = 0;
    std::string movingFolder = "inbox";
    std::optional<std::string> movePending; // "archive" or "undo"
    std::string movingSubject;

    std::vector<std::string> sentConfirmed;
    std::optional<std::string> sendPending;

    // A status other than 200 while the service was up: a refusal the loop did not expect.
    int refused = 0;
    int confirmed = 0; // changes answered with 200, over all rounds
};

// One client's loop until the service stops answering: a page of the list, a flag change, an
// archive or its undo, and a send, each answer written down as it comes.
class Worker {
public:
    Worker(int port, std::string token, std::int64_t mailbox, Ledger& ledger, std::string name)
        : m_http("127.0.0.1", port), m_token(std::move(token)), m_mailbox(mailbox),
          m_ledger(ledger), m_name(std::move(name)) {
        m_http.set_keep_alive(true);
        m_http.set_read_timeout(10, 0);
        m_http.set_default_headers({{"Authorization", "Bearer " + m_token}});
    }

    void run(const std::atomic<bool>& stop) {
        while (!stop && step()) {
        }
    }

private:
    Reply post(const std::string& path, const nlohmann::json& body) {
        return noted(toReply(m_http.Post(path, body.dump(), "application/json")));
    }
    // A dropped connection is the kill; any other failure is a fault of its own.
    Reply noted(Reply reply) {
        if (reply.status > 0 && reply.status != 200)
            m_ledger.refused = reply.status;
        return reply;
    }

    bool step() {
        if (noted(toReply(m_http.Get("/api/native/messages/"))).status != 200)
            return false;
        return toggleFlag() && archiveOrUndo() && send();
    }

    bool toggleFlag() {
        const bool next = !m_ledger.flagConfirmed;
        m_ledger.flagPending = next;
        if (post(messagePath(m_ledger.flagged, "state/"), {{"flagged", next}}).status != 200)
            return false;
        m_ledger.flagConfirmed = next;
        m_ledger.flagPending.reset();
        ++m_ledger.confirmed;
        return true;
    }

    bool archiveOrUndo() {
        const bool undo = m_ledger.movingFolder == "archive";
        m_ledger.movePending = undo ? "undo" : "archive";
        const Reply reply =
            undo ? post(messagePath(m_ledger.moving, "undo/"), {})
                 : post(messagePath(m_ledger.moving, "action/"), {{"action", "archive"}});
        if (reply.status != 200)
            return false;
        if (undo)
            m_ledger.moving = reply.json["message"]["id"].get<std::int64_t>();
        m_ledger.movingFolder = undo ? "inbox" : "archive";
        m_ledger.movePending.reset();
        ++m_ledger.confirmed;
        return true;
    }

    bool send() {
        const std::string subject = m_name + "-send-" + std::to_string(++m_sends);
        m_ledger.sendPending = subject;
        const Reply draft = post("/api/native/drafts/", {{"id", subject},
                                                         {"version", 0},
                                                         {"mailbox_id", m_mailbox},
                                                         {"recipient", kRecipient},
                                                         {"subject", subject},
                                                         {"body", "Under load."}});
        if (draft.status != 200)
            return false;
        const Reply sent = post("/api/native/send/",
                                {{"id", subject}, {"version", draft.json["draft"]["version"]}});
        if (sent.status != 200)
            return false;
        m_ledger.sentConfirmed.push_back(subject);
        m_ledger.sendPending.reset();
        ++m_ledger.confirmed;
        return true;
    }

    httplib::Client m_http;
    std::string m_token;
    std::int64_t m_mailbox;
    Ledger& m_ledger;
    std::string m_name;
    int m_sends = 0;
};

// SQLite's own check of the whole file: "ok", or the first problem it names.
std::string integrityCheck(const QString& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

int countSubject(const nlohmann::json& messages, const std::string& subject) {
    int count = 0;
    for (const auto& message : messages)
        count += message.value("subject", "") == subject;
    return count;
}

} // namespace

class ServiceKillUnderLoad : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void confirmedChangesSurviveSigkill();

private:
    void verify(std::vector<Ledger>& ledgers);

    ServiceProcess service_;
    std::string sender_;
    std::string recipient_;
    std::int64_t mailbox_ = 0;
};

void ServiceKillUnderLoad::initTestCase() {
    QVERIFY(service_.start({"--user", QString::fromStdString(kSender + ":kim-password-1"), "--user",
                            QString::fromStdString(kRecipient + ":lou-password-1"),
                            "--test-controls"}));
    sender_ = service_.login(kSender, "kim-password-1");
    recipient_ = service_.login(kRecipient, "lou-password-1");
    QVERIFY(!sender_.empty() && !recipient_.empty());
    mailbox_ = service_.get("/api/native/bootstrap/", sender_).json["mailboxes"][0]["id"];
}

void ServiceKillUnderLoad::confirmedChangesSurviveSigkill() {
    std::vector<Ledger> ledgers(kWorkers);
    for (int i = 0; i < kWorkers; ++i) {
        const auto deliver = [&](const std::string& subject) {
            return service_.deliver({{"to", kSender},
                                     {"sender", "ann@example.com"},
                                     {"subject", subject},
                                     {"body", "Body of " + subject}});
        };
        ledgers[i].flagged = deliver("flag " + std::to_string(i));
        ledgers[i].movingSubject = "move " + std::to_string(i);
        ledgers[i].moving = deliver(ledgers[i].movingSubject);
        QVERIFY(ledgers[i].flagged && ledgers[i].moving);
    }
    int confirmedBefore = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<bool> stop = false;
        std::vector<std::thread> threads;
        for (int i = 0; i < kWorkers; ++i) {
            threads.emplace_back([&, i] {
                Worker(service_.port(), sender_, mailbox_, ledgers[i],
                       "r" + std::to_string(round) + "w" + std::to_string(i))
                    .run(stop);
            });
        }
        const int killAfterMs = QRandomGenerator::global()->bounded(300, 1500);
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
        service_.kill();
        stop = true;
        for (auto& thread : threads)
            thread.join();

        QVERIFY(service_.restart());
        const std::string integrity = integrityCheck(service_.databasePath());
        QVERIFY2(integrity == "ok", qPrintable(QStringLiteral("killed after %1 ms: %2")
                                                   .arg(killAfterMs)
                                                   .arg(QString::fromStdString(integrity))));
        // The kill came under load: every round confirmed changes before it.
        int confirmed = 0;
        for (const Ledger& ledger : ledgers)
            confirmed += ledger.confirmed;
        QVERIFY2(confirmed > confirmedBefore, "no change was confirmed before the kill");
        confirmedBefore = confirmed;
        verify(ledgers);
        if (QTest::currentTestFailed()) {
            qWarning("killed after %d ms in round %d", killAfterMs, round);
            return;
        }
    }
}

// Every confirmed change holds; a change in flight holds or did not happen, and once at most.
// What is found becomes the confirmed state of the next round.
void ServiceKillUnderLoad::verify(std::vector<Ledger>& ledgers) {
    const nlohmann::json received = service_.allChanges(recipient_);
    for (Ledger& ledger : ledgers) {
        QCOMPARE(ledger.refused, 0);
        const Reply flagged = service_.get(messagePath(ledger.flagged), sender_);
        QCOMPARE(flagged.status, 200);
        const bool flag = flagged.json["message"]["flagged"];
        QVERIFY(flag == ledger.flagConfirmed || flag == ledger.flagPending);
        ledger.flagConfirmed = flag;
        ledger.flagPending.reset();

        const Reply moved = service_.get(messagePath(ledger.moving), sender_);
        if (ledger.movePending == "undo" && moved.status == 404) {
            // The undo happened: the message is back in the inbox under a new id, once.
            int found = 0;
            for (const auto& message : service_.allChanges(sender_)) {
                if (message.value("subject", "") == ledger.movingSubject) {
                    ++found;
                    ledger.moving = message["id"].get<std::int64_t>();
                }
            }
            QCOMPARE(found, 1);
            ledger.movingFolder = "inbox";
        } else {
            QCOMPARE(moved.status, 200);
            const std::string folder = moved.json["message"]["folder"];
            QVERIFY2(folder == ledger.movingFolder ||
                         (ledger.movePending == "archive" && folder == "archive"),
                     folder.c_str());
            ledger.movingFolder = folder;
        }
        ledger.movePending.reset();

        for (const std::string& subject : ledger.sentConfirmed)
            QVERIFY2(countSubject(received, subject) == 1, subject.c_str());
        if (ledger.sendPending)
            QVERIFY(countSubject(received, *ledger.sendPending) <= 1);
        ledger.sendPending.reset();
    }
}

QTEST_GUILESS_MAIN(ServiceKillUnderLoad)
#include "test_service_kill_under_load.moc"
