#pragma once

#include <QCoroTask>

namespace tarnwick {

class MailStore;

// The server-side views that span every mailbox: the service's Archive (paged), every
// mailbox's Junk or Trash read at once, and the service's search in every folder.
namespace LiveFolders {

// Opens the combined Archive and loads its first page.
QCoro::Task<> openArchive(MailStore& store);

// Opens the combined Junk: the junk counters drop to 0 at once and the service hears that the
// user has looked; then every mailbox's junk folder is read.
QCoro::Task<> openJunk(MailStore& store);

// Opens the combined Trash: every mailbox's trash folder is read.
QCoro::Task<> openTrash(MailStore& store);

// Unread junk of every mailbox as the service counted it.
int junkUnread(const MailStore& store);

// Searches every folder of every mailbox for the trimmed search text, in successive
// requests, showing results as they arrive. Texts shorter than 2 characters do nothing.
QCoro::Task<> searchEverywhere(MailStore& store);

// Moves an archived message of the combined Archive back to its inbox. Throws AccountError
// or ReconnectNeeded; nothing changes on the device before the service agreed.
QCoro::Task<> unarchive(MailStore& store, qint64 id);

} // namespace LiveFolders
} // namespace tarnwick
