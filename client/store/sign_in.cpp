/*
 * Signs a user in: checks the server text, posts the credentials, and on an account or server
 * change clears the old mail, cache key and cache file. The new session is then written to the
 * vault and a sync follows. Every failure is caught and becomes statusMessage text through
 * failureText, and dropSession ends a session that was opened but cannot be kept.
 */
#include "client/base/json_keys.h"
#include "client/base/vault_keys.h"
#include "client/platform/secure_store.h"
#include "client/service/errors.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"
#include "client/store/sign_in_texts.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

namespace tarnwick {
namespace {

// A failure whose text is the sentence the sign-in screen shows.
class SignInFailed : public std::runtime_error {
public:
    explicit SignInFailed(const QString& text) : std::runtime_error(text.toStdString()) {}
};

QString targetServer(const QString& serverText) {
    QString target = serverText.trimmed();
    if (target.isEmpty())
        return origins::production();
    if (target.endsWith(u'/'))
        target.chop(1);
    return target;
}

QString operatingSystemName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return QSysInfo::kernelType().toLower();
#endif
}

QByteArray loginBody(const QString& email, const QString& password) {
    QJsonObject body{
        {QStringLiteral("email"), email},
        {QStringLiteral("password"), password},
        {QStringLiteral("device"), QStringLiteral("Tarnwick ") + operatingSystemName()}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The sentence for a failure: the service's own words, or the exception's text without the
// "Exception: " a generic wrapper would put in front.
QString failureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AccountError& error) {
        return error.message();
    } catch (const RequestFailed&) {
        return texts::unreachable;
    } catch (const std::exception& error) {
        QString text = QString::fromUtf8(error.what());
        // Eleven is the length of "Exception: ".
        if (text.startsWith(QStringLiteral("Exception: ")))
            text.remove(0, 11);
        return text;
    } catch (...) {
        return texts::signInFailed;
    }
}

// Ends a session the service has just opened, when the client cannot keep it.
QCoro::Task<> dropSession(ServiceClient& client, QString target, QString token) {
    try {
        const Headers headers{{QByteArray("Authorization"), "Bearer " + token.toUtf8()}};
        co_await client.send(target, endpoints::logout, {}, headers);
    } catch (...) {
        // The new session simply expires on the service.
    }
}

} // namespace

// Production is always allowed. Any other server is allowed only when the current one is legacy
// and the candidate is exactly it.
bool MailStore::isPermittedLoginServer(const QString& candidate, const QString& current) {
    if (candidate == origins::production())
        return true;
    return isLegacyServer(current) && candidate == current;
}

QCoro::Task<> MailStore::login(QString typedEmail, QString password, QString serverText) {
    syncing = true;
    statusMessage.clear();
    changed();
    try {
        const QString target = targetServer(serverText);
        if (!isPermittedLoginServer(target, server))
            throw SignInFailed(texts::onlyProduction());
        // Only https is accepted, or plain http to a loopback port.
        if (!target.startsWith(QStringLiteral("https://")) &&
            !target.startsWith(QStringLiteral("http://127.0.0.1:")))
            throw SignInFailed(texts::useHttps);
        typedEmail = typedEmail.trimmed();
        // Unsynced drafts are checked before the request so that no session is opened for a
        // plainly different account. The email can still change with the reply, which is checked
        // again below.
        const bool unsynced = unsyncedDraftCount() > 0;
        if (unsynced && (target != server ||
                         (!email.isEmpty() && email.compare(typedEmail, Qt::CaseInsensitive) != 0)))
            throw SignInFailed(texts::draftsBelongToPreviousAccount);

        Request request;
        request.body = loginBody(typedEmail, password);
        const Headers jsonOnly{{QByteArray("Content-Type"), QByteArray("application/json")}};
        Reply reply = co_await client->send(target, endpoints::login, std::move(request), jsonOnly);
        // A reply that is not JSON is rejected before its status is looked at.
        if (!reply.contentType.contains("application/json"))
            throw SignInFailed(texts::notUpgraded);
        std::optional<Record> map = jsonMap(reply);
        if (reply.status != 200)
            throw SignInFailed(map ? errorText(*map, texts::signInFailed) : texts::signInFailed);
        if (!map || !map->isText(jsonKeys::token) || map->text(jsonKeys::token).isEmpty())
            throw SignInFailed(texts::signInFailed);
        const QString newToken = map->text(jsonKeys::token);
        const QString newEmail = map->text("email");

        // Signing in again to the same account on the same server keeps the mail and cache.
        const bool accountChanges = (!email.isEmpty() && email != newEmail) || target != server;
        if (accountChanges) {
            if (unsyncedDraftCount() > 0) {
                // The session the service just opened is ended before the refusal is thrown.
                co_await dropSession(*client, target, newToken);
                throw SignInFailed(texts::draftsBelongToPreviousAccount);
            }
            clearMail();
            // Pending cache writes finish before the key and file are removed.
            co_await m_chains.cacheWrites.drain();
            co_await forgetCacheKey();
            const QString file = cacheFile();
            if (QFile::exists(file) && !QFile::remove(file))
                throw SignInFailed(texts::signInFailed);
        }
        // Memory is updated before the vault writes. If one of them throws, the catch below
        // reports it.
        server = target;
        token = newToken;
        email = newEmail;
        co_await vault().write(profileKey(vaultKeys::server), server);
        co_await vault().write(profileKey(vaultKeys::token), newToken);
        co_await vault().write(profileKey(vaultKeys::email), email);
        co_await sync();
    } catch (...) {
        statusMessage = failureText(std::current_exception());
    }
    // Reached on success and failure alike, so the busy state always ends with a notification.
    syncing = false;
    changed();
}

} // namespace tarnwick
