#pragma once

#include "client/service/endpoints.h"
#include "client/service/reply.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrlQuery>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tarnwick {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// One request: the placeholders of the endpoint's path, its query and its JSON body.
struct Request {
    QStringList pathValues;
    QUrlQuery query;
    std::optional<QByteArray> body;
};

// The one HTTP client of a store. Sends a request to `server` + "/api/native/" + the path,
// enforces the endpoint's time-out, and returns whatever status the service answered.
// Throws RequestFailed when there is no answer at all.
class ServiceClient : public QObject {
    Q_OBJECT
public:
    explicit ServiceClient(QObject* parent = nullptr);
    ~ServiceClient() override;

    QCoro::Task<Reply> send(const QString& server, const Endpoint& endpoint, Request request,
                            Headers headers);

    // Aborts every request in flight and ends each at once with RequestFailed (Cancelled),
    // before close() returns; later requests fail at once. Its owner calls it while everything
    // those requests come back to still exists.
    void close();
    bool isClosed() const { return m_closed; }

    static QUrl urlFor(const QString& server, const Endpoint& endpoint, const Request& request);

private:
    struct Waiting;
    struct ReplyEnd;

    QNetworkReply* start(const QUrl& url, const Endpoint& endpoint, const Request& request,
                         const Headers& headers);
    // Registers the request as in flight and arms its reply's end and its deadline.
    std::shared_ptr<Waiting> watch(QNetworkReply* raw, std::chrono::milliseconds timeout);

    QNetworkAccessManager* m_network;
    QHash<QNetworkReply*, std::shared_ptr<Waiting>> m_inFlight;
    bool m_closed = false;
};

} // namespace tarnwick
