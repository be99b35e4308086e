#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace tarnwick {

enum class Verb { Get, Post, Patch, Delete };

// One request the client makes: its verb, its path under "/api/native/" ("{id}" stands for a
// message, mailbox or rule id; "{provider}" for a provider name) and how long it may take.
struct Endpoint {
    Verb verb;
    const char* path;
    std::chrono::milliseconds timeout;

    // The path with its placeholders filled in, in order.
    QString pathWith(const QStringList& values = {}) const;
};

// Every request of the client, in one table.
namespace endpoints {
using namespace std::chrono_literals;
inline constexpr Endpoint login{Verb::Post, "login/", 20s};
inline constexpr Endpoint logout{Verb::Post, "logout/", 5s};
inline constexpr Endpoint bootstrap{Verb::Get, "bootstrap/", 20s};
inline constexpr Endpoint messagesPage{Verb::Get, "messages/", 20s};
inline constexpr Endpoint draftsPage{Verb::Get, "drafts/", 20s};
inline constexpr Endpoint changes{Verb::Get, "changes/", 20s};
inline constexpr Endpoint wait{Verb::Get, "wait/", 40s};
inline constexpr Endpoint push{Verb::Post, "push/", 15s};
inline constexpr Endpoint preferences{Verb::Get, "preferences/", 20s};
inline constexpr Endpoint savePreferences{Verb::Patch, "preferences/", 20s};
inline constexpr Endpoint uploadDraft{Verb::Post, "drafts/", 15s};
inline constexpr Endpoint storeDraftBeforeSending{Verb::Post, "drafts/", 20s};
// A send carries its attachments in Base64: 20 MB of files cannot go up in 20 s on a slow
// line, so a send with files may take three minutes.
inline constexpr Endpoint sendText{Verb::Post, "send/", 30s};
inline constexpr Endpoint sendWithAttachments{Verb::Post, "send/", 180s};
inline constexpr Endpoint message{Verb::Get, "messages/{id}/", 20s};
inline constexpr Endpoint messageState{Verb::Post, "messages/{id}/state/", 15s};
inline constexpr Endpoint messageAction{Verb::Post, "messages/{id}/action/", 30s};
inline constexpr Endpoint messageUndo{Verb::Post, "messages/{id}/undo/", 30s};
inline constexpr Endpoint messageSnooze{Verb::Post, "messages/{id}/snooze/", 20s};
inline constexpr Endpoint messageSummary{Verb::Post, "messages/{id}/summary/", 90s};
inline constexpr Endpoint messageTranslate{Verb::Post, "messages/{id}/translate/", 170s};
inline constexpr Endpoint messageAttachments{Verb::Get, "messages/{id}/attachments/", 45s};
inline constexpr Endpoint archivePage{Verb::Get, "messages/", 30s};
inline constexpr Endpoint mailboxes{Verb::Get, "mailboxes/", 30s};
inline constexpr Endpoint addMailbox{Verb::Post, "mailboxes/", 40s};
inline constexpr Endpoint discoverMailbox{Verb::Get, "mailboxes/discover/", 20s};
inline constexpr Endpoint updateMailbox{Verb::Patch, "mailboxes/{id}/", 20s};
inline constexpr Endpoint removeMailbox{Verb::Delete, "mailboxes/{id}/", 20s};
inline constexpr Endpoint mailboxFolders{Verb::Get, "mailboxes/{id}/folders/", 30s};
inline constexpr Endpoint browse{Verb::Get, "mailboxes/{id}/browse/", 30s};
inline constexpr Endpoint browseMessages{Verb::Get, "mailboxes/{id}/browse/messages/", 45s};
inline constexpr Endpoint browseMessage{Verb::Get, "mailboxes/{id}/browse/message/", 45s};
inline constexpr Endpoint browseAction{Verb::Post, "mailboxes/{id}/browse/action/", 30s};
inline constexpr Endpoint browseAttachments{Verb::Get, "mailboxes/{id}/browse/attachments/", 45s};
inline constexpr Endpoint oauthStart{Verb::Post, "oauth/{provider}/start/", 20s};
inline constexpr Endpoint junkSeen{Verb::Post, "junk/seen/", 20s};
inline constexpr Endpoint searchGet{Verb::Get, "search/", 70s};
inline constexpr Endpoint searchPost{Verb::Post, "search/", 70s};
inline constexpr Endpoint rules{Verb::Get, "rules/", 20s};
inline constexpr Endpoint addRule{Verb::Post, "rules/", 20s};
inline constexpr Endpoint updateRule{Verb::Patch, "rules/{id}/", 20s};
inline constexpr Endpoint removeRule{Verb::Delete, "rules/{id}/", 20s};
inline constexpr Endpoint runRule{Verb::Post, "rules/{id}/run/", 120s};
} // namespace endpoints

} // namespace tarnwick
