#pragma once

#include "client/base/record.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QUrl>

namespace tarnwick {

class MailStore;

namespace MailboxApi {

// What the service knows of an address: an OAuth provider ("microsoft", "google") or the
// IMAP/SMTP settings to try, with help for making an app password.
QCoro::Task<Record> discoverMailbox(MailStore& store, QString email);

// Starts an OAuth sign-in with a provider at the service; the page the browser must open.
QCoro::Task<QUrl> startOAuth(MailStore& store, QString provider);

// Joins an IMAP/SMTP mailbox to the account, then synchronises so that it shows.
QCoro::Task<> addImapMailbox(MailStore& store, QJsonObject body);

// Opens a web page in the user's browser; false when it could not be opened.
QCoro::Task<bool> openInBrowser(QUrl url);

} // namespace MailboxApi

} // namespace tarnwick
