/*
 * Drives the bundled service for the action tests. It signs the store in with the fixture's
 * account, delivers mail and scripts failures through the service's test-only control paths, and
 * loads mailboxes and messages into the store. signIn sets the store's server and token, which the
 * store's later calls in loadMail go out with.
 */
#include "tests/actions/service_fixture.h"

#include "client/service/service_json.h"
#include "client/store/sync.h"
#include "tests/support/await.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>
#include <qcoronetworkreply.h>

namespace tarnwick::testing {

namespace {

// The network manager lives on this coroutine's frame, so it outlasts the co_await until the reply
// has been read; the unique_ptr deletes the reply when the coroutine ends.
QCoro::Task<QByteArray> post(QUrl url, QByteArray body) {
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    std::unique_ptr<QNetworkReply> reply(co_await network.post(request, body));
    co_return reply->readAll();
}

} // namespace

// Blocks until the control path answers and hands back the raw body; the status is not inspected.
QByteArray ServiceFixture::control(const QString& path, const QJsonObject& body) {
    QUrl url(service.origin() + path);
    return await(post(url, QJsonDocument(body).toJson(QJsonDocument::Compact)));
}

bool ServiceFixture::signIn() {
    if (!service.isRunning())
        return false;
    // A service that never started gives no origin worth pointing the store at, so that case
    // returns before the store is touched.
    store->server = service.origin();
    store->persistCache = false;
    Request request;
    request.body =
        QJsonDocument(
            QJsonObject{{"email", address}, {"password", "secret-pass"}, {"device", "test"}})
            .toJson(QJsonDocument::Compact);
    Record session = MailboxApi::json(await(store->call(endpoints::login, std::move(request))));
    store->token = session.text("token");
    store->email = address;
    // True only when the login answer carried a non-empty token.
    return !store->token->isEmpty();
}

qint64 ServiceFixture::deliver(const QString& subject, const QString& receivedAt) {
    QJsonObject mail{{"to", address},
                     {"sender", "Bob Stone <bob@example.com>"},
                     {"subject", subject},
                     {"body", "Hello"},
                     {"received_at", receivedAt}};
    QByteArray reply = control(QStringLiteral("/__test__/deliver"), mail);
    // A reply without an "id" gives 0.
    return QJsonDocument::fromJson(reply).object().value("id").toInteger();
}

void ServiceFixture::fault(const QString& path, QJsonObject answer) {
    // Callers pass a relative path, so "messages/5/action/" becomes a fault on
    // "/api/native/messages/5/action/".
    answer.insert("path", QStringLiteral("/api/native/") + path);
    control(QStringLiteral("/__test__/fault"), answer);
}

void ServiceFixture::loadMail() {
    Record bootstrap = MailboxApi::json(await(store->call(endpoints::bootstrap)));
    store->boxes = rows(bootstrap, "mailboxes");
    Record page = MailboxApi::json(await(store->call(endpoints::messagesPage)));
    store->messages = rows(page, "messages");
    // Sorting by received_at puts later mail first, so a message delivered at 10:05 comes before
    // one from 10:00.
    sortNewest(store->messages, "received_at");
}

} // namespace tarnwick::testing
