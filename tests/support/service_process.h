#pragma once

#include "tests/support/running_service.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QStringList>

#include <memory>
#include <string>

namespace tarnwick::testing {

// A reply as the tests look at it: status (-1 when the connection failed), the parsed JSON
// body (discarded when it was not JSON) and the raw parts.
struct Reply {
    int status = -1;
    nlohmann::json json;
    std::string body;
    std::string contentType;
};

// The real tarnwick-service binary, run for one test on a free port with a fresh database,
// and HTTP spoken to it. Stopped when the object goes away. The client's tests point a store
// at origin(); the service's own tests send requests through the helpers below.
class ServiceProcess {
public:
    // Not started yet: start() it with the flags the test needs (--user, --demo-*,
    // --test-controls, ...).
    ServiceProcess() = default;
    // Started at once with its test controls; `users` are "email:password" accounts to create
    // (empty mailboxes), `extra` more flags. isRunning() tells whether it came up.
    explicit ServiceProcess(const QStringList& users, const QStringList& extra = {});
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;
    ~ServiceProcess();

    // Starts the service and waits for its "listening on" line. False (with a QTest
    // warning) when it did not come up.
    bool start(const QStringList& arguments);
    void stop();

    // Sends SIGTERM and returns the exit code, or -1 when the service did not exit within
    // the time given.
    int terminate(int waitMs);
    // Kills it at once (SIGKILL), then starts it again on the same port and database.
    void kill() { service_.kill(); }
    bool restart() { return service_.restart(); }

    bool isRunning() const { return service_.isRunning(); }
    int port() const { return service_.port(); }
    // "http://127.0.0.1:<port>", or "" when it is not running.
    QString origin() const { return isRunning() ? service_.origin() : QString(); }
    QString databasePath() const { return service_.databasePath(); }
    QString errorOutput() const { return service_.errorOutput(); }

    Reply get(const std::string& path, const std::string& token = {}) const;
    Reply post(const std::string& path, const nlohmann::json& body,
               const std::string& token = {}) const;
    Reply postRaw(const std::string& path, const std::string& body, const std::string& token,
                  const std::string& contentType = "application/json") const;
    Reply patch(const std::string& path, const nlohmann::json& body,
                const std::string& token) const;
    Reply del(const std::string& path, const std::string& token) const;

    // Signs in and returns the token ("" when sign-in failed).
    std::string login(const std::string& email, const std::string& password) const;

    // Delivers a message through the test controls and returns its id (0 on failure).
    std::int64_t deliver(const nlohmann::json& message) const;

    // Every synchronised message of the user, through "changes/" from id 0.
    nlohmann::json allChanges(const std::string& token) const;

private:
    std::unique_ptr<httplib::Client> client() const;

    RunningService service_;
};

Reply toReply(const httplib::Result& result);

} // namespace tarnwick::testing

// Complete, so that overload resolution can rule out QTest's qfloat16 comparison for JSON.
#include <QFloat16>
#include <QString>
#include <QTest>

namespace QTest {

// QCOMPARE with a JSON value on the left compares as JSON and prints both sides as JSON.
template <class T>
inline bool qCompare(const nlohmann::json& actual, const T& expected, const char* actualText,
                     const char* expectedText, const char* file, int line) {
    const nlohmann::json wanted = expected;
    return qCompare(QString::fromStdString(actual.dump()), QString::fromStdString(wanted.dump()),
                    actualText, expectedText, file, line);
}

} // namespace QTest
