/*
 * Renews a mailbox's access. It starts the provider's OAuth sign-in again, with the mailbox's
 * address as the hint, and hands the returned page to the browser.
 */
#include "client/accounts/reconnecting.h"

#include "client/accounts/joining_mailboxes.h"
#include "client/base/json_keys.h"
#include "client/service/errors.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"

namespace tarnwick {

bool signsInWithOAuth(const QString& provider) {
    // Exact comparison, so "Google" or an empty provider gives false.
    return provider == u"microsoft" || provider == u"google";
}

namespace MailboxApi {

QCoro::Task<> reconnect(MailStore& store, Record mailbox) {
    const QString provider = mailbox.text("provider");
    // Checked before any Request is built, so other providers never reach the service.
    if (!signsInWithOAuth(provider))
        throw AccountError(texts::addAgainToRefresh);
    Request request;
    request.pathValues = QStringList{provider};
    request.query.addQueryItem(QString::fromLatin1("login_hint"), mailbox.text(jsonKeys::address));
    Record reply = json(co_await store.call(endpoints::oauthStart, std::move(request)));
    // The sign-in finishes between the browser and the service.
    co_await openInBrowser(QUrl(reply.text("url")));
}

} // namespace MailboxApi

} // namespace tarnwick
