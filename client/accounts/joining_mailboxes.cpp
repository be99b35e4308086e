/*
 * Service calls for joining a mailbox. Each one builds a Request, awaits store.call on one
 * endpoint and reads the reply with json. Exceptions from those calls are not caught here, so they
 * reach the caller.
 */
#include "client/accounts/joining_mailboxes.h"

#include "client/platform/platform.h"
#include "client/service/errors.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"

#include <QJsonDocument>

namespace tarnwick::MailboxApi {

QCoro::Task<Record> discoverMailbox(MailStore& store, QString email) {
    Request request;
    // Trimmed so stray spaces from the entry field do not change the lookup.
    request.query.addQueryItem(QString::fromLatin1("email"), email.trimmed());
    // The client can show the Google disclosure, so the service may offer Google's sign-in.
    request.query.addQueryItem(QString::fromLatin1("google"), QString::fromLatin1("1"));
    co_return json(co_await store.call(endpoints::discoverMailbox, std::move(request)));
}

QCoro::Task<QUrl> startOAuth(MailStore& store, QString provider) {
    Request request;
    request.pathValues = QStringList{provider};
    Record reply = json(co_await store.call(endpoints::oauthStart, std::move(request)));
    co_return QUrl(reply.text("url"));
}

QCoro::Task<> addImapMailbox(MailStore& store, QJsonObject body) {
    Request request;
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The reply's content is not used. The new mailbox reaches the store through the sync that
    // follows.
    json(co_await store.call(endpoints::addMailbox, std::move(request)));
    co_await store.sync();
}

QCoro::Task<bool> openInBrowser(QUrl url) {
    std::shared_ptr<UrlOpener> opener = platform().urls;
    // When the platform has no URL opener, the result is false rather than an exception.
    if (!opener)
        co_return false;
    co_return co_await openWebLink(*opener, std::move(url));
}

} // namespace tarnwick::MailboxApi
