#include "client/service/service_client.h"

#include "client/service/errors.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace tarnwick {

ServiceClient::ServiceClient(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)) {
    // The API never redirects; following one could carry the bearer token elsewhere.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ServiceClient::~ServiceClient() {
    close();
}

QUrl ServiceClient::urlFor(const QString& server, const Endpoint& endpoint,
                           const Request& request) {
    QUrl url(server + QStringLiteral("/api/native/") + endpoint.pathWith(request.pathValues));
    if (!request.query.isEmpty())
        url.setQuery(request.query);
    return url;
}

QNetworkReply* ServiceClient::start(const QUrl& url, const Endpoint& endpoint,
                                    const Request& request, const Headers& headers) {
    QNetworkRequest http(url);
    for (const auto& [name, value] : headers)
        http.setRawHeader(name, value);
    QByteArray body = request.body.value_or(QByteArray());
    switch (endpoint.verb) {
    case Verb::Get:
        return m_network->get(http);
    case Verb::Post:
        return m_network->post(http, body);
    case Verb::Patch:
        return m_network->sendCustomRequest(http, "PATCH", body);
    case Verb::Delete:
        return m_network->deleteResource(http);
    }
    return nullptr;
}

QCoro::Task<Reply> ServiceClient::send(const QString& server, const Endpoint& endpoint,
                                       Request request, Headers headers) {
    if (m_closed)
        throw RequestFailed(RequestFailed::Reason::Cancelled);
    QPointer<QNetworkReply> reply =
        start(urlFor(server, endpoint, request), endpoint, request, headers);
    QNetworkReply* raw = reply.data();
    m_inFlight.insert(raw);
    QPointer<ServiceClient> self(this);
    // Our own deadline over the whole request: the network layer's transfer time-out only
    // measures inactivity and reports the same error as a user's abort.
    bool finished = co_await qCoro(raw).waitForFinished(endpoint.timeout);
    if (self)
        m_inFlight.remove(raw);
    if (!reply)
        throw RequestFailed(RequestFailed::Reason::Cancelled);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        raw, [](QNetworkReply* r) { r->deleteLater(); });
    if (!finished) {
        raw->abort();
        throw RequestFailed(RequestFailed::Reason::TimedOut);
    }
    QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Codes below 200 are failures of the connection itself (refused, dropped, TLS, proxy);
    // a body cut short by one is no answer.
    bool connectionFailed = raw->error() != QNetworkReply::NoError && raw->error() < 200;
    if (!status.isValid() || connectionFailed) {
        throw RequestFailed(raw->error() == QNetworkReply::OperationCanceledError
                                ? RequestFailed::Reason::Cancelled
                                : RequestFailed::Reason::Network);
    }
    Reply result;
    result.status = status.toInt();
    result.contentType = raw->rawHeader("Content-Type");
    result.body = raw->readAll();
    co_return result;
}

void ServiceClient::close() {
    m_closed = true;
    const auto inFlight = m_inFlight;
    m_inFlight.clear();
    for (QNetworkReply* reply : inFlight)
        reply->abort();
}

} // namespace tarnwick
