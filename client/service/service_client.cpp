#include "client/service/service_client.h"

#include "client/service/errors.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <coroutine>
#include <utility>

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

// A request waiting for its reply. The reply's end resumes it through the event loop; close()
// resumes it directly, because the network layer deletes the replies with the client and a
// wait left on a deleted reply would never end. Shared with the reply's connections, which
// may outlive the request, so a late signal finds `resumed` set and does nothing.
struct ServiceClient::Waiting {
    std::coroutine_handle<> request;
    bool resumed = false;
    bool timedOut = false;
    bool cancelled = false;

    void resume() {
        if (resumed || !request)
            return;
        resumed = true;
        request.resume();
    }
};

// Suspends the request until its Waiting is resumed. Holds a plain pointer, the request keeps
// its Waiting: g++ 12 destroys the temporaries of a co_await expression twice, which would
// release a shared owner once too often.
struct ServiceClient::ReplyEnd {
    Waiting* waiting;

    bool await_ready() const noexcept { return waiting->resumed; }
    void await_suspend(std::coroutine_handle<> request) { waiting->request = request; }
    void await_resume() const noexcept {}
};

// Not a coroutine: g++ 12 destroys the captures of a lambda written in a coroutine twice.
std::shared_ptr<ServiceClient::Waiting> ServiceClient::watch(QNetworkReply* raw,
                                                             std::chrono::milliseconds timeout) {
    auto waiting = std::make_shared<Waiting>();
    m_inFlight.insert(raw, waiting);
    QObject::connect(
        raw, &QNetworkReply::finished, raw, [waiting] { waiting->resume(); }, Qt::QueuedConnection);
    // Our own deadline over the whole request: the network layer's transfer time-out only
    // measures inactivity and reports the same error as a user's abort.
    QTimer::singleShot(timeout, raw, [raw, waiting] {
        if (raw->isFinished())
            return;
        waiting->timedOut = true;
        raw->abort();
    });
    return waiting;
}

QCoro::Task<Reply> ServiceClient::send(const QString& server, const Endpoint& endpoint,
                                       Request request, Headers headers) {
    if (m_closed)
        throw RequestFailed(RequestFailed::Reason::Cancelled);
    QNetworkReply* raw = start(urlFor(server, endpoint, request), endpoint, request, headers);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        raw, [](QNetworkReply* r) { r->deleteLater(); });
    std::shared_ptr<Waiting> waiting = watch(raw, endpoint.timeout);
    co_await ReplyEnd{waiting.get()};
    if (waiting->cancelled)
        throw RequestFailed(RequestFailed::Reason::Cancelled);
    m_inFlight.remove(raw);
    if (waiting->timedOut)
        throw RequestFailed(RequestFailed::Reason::TimedOut);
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
    const auto inFlight = std::exchange(m_inFlight, {});
    for (auto it = inFlight.begin(); it != inFlight.end(); ++it) {
        it.value()->cancelled = true;
        it.key()->abort();
    }
    for (const std::shared_ptr<Waiting>& waiting : inFlight)
        waiting->resume();
}

} // namespace tarnwick
