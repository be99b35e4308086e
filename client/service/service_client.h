#pragma once

#include "client/service/endpoints.h"
#include "client/service/reply.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QUrlQuery>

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

    // Aborts every request in flight; later requests fail at once.
    void close();
    bool isClosed() const { return m_closed; }

    static QUrl urlFor(const QString& server, const Endpoint& endpoint, const Request& request);

private:
    QNetworkReply* start(const QUrl& url, const Endpoint& endpoint, const Request& request,
                         const Headers& headers);

    QNetworkAccessManager* m_network;
    QSet<QNetworkReply*> m_inFlight;
    bool m_closed = false;
};

} // namespace tarnwick
