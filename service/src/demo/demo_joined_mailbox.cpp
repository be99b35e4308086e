/*
 * Gives one mailbox a generated history of conversations, newsletters and junk, and inserts it. A
 * generator seeded from the mailbox id draws messages into a vector until it holds at least
 * kMessages, and the vector is then sorted by arrival. Each message is then resolved to its folder
 * row through a cache keyed by kind, given a read state and inserted. Owner carries the mailbox's
 * address and the name used on the owner's side of conversations.
 */
#include "demo/demo_joined_mailbox.h"

#include "demo/demo_people.h"
#include "demo/demo_random.h"
#include "demo/demo_texts.h"
#include "mail/accounts.h"
#include "mail/folder_kind.h"
#include "mail/messages.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace tarnwick::service::demo {

namespace {

constexpr std::int64_t kHour = 3600LL * 1000;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kHistory = 120 * kDay;
// A lower bound: a conversation added when the vector holds 35 messages can carry the total past
// 36.
constexpr std::size_t kMessages = 36;
// Mixed into the mailbox id, so that mailboxes of different ids get different mail.
constexpr std::uint64_t kSeedSalt = 0x6A6F696E65644D42ull;

struct Owner {
    std::string address; // the mailbox's address
    std::string text;    // "Name <address>" as the user's mail shows it
    std::string name;
};

// Uses the user's display name or, when that is empty, the address up to the '@': an address
// beginning 'sam@' gives 'sam'.
Owner ownerOf(Transaction& tx, std::int64_t userId, std::int64_t mailboxId) {
    auto row = tx.query("SELECT address FROM mailboxes WHERE id = ?", mailboxId);
    row.step();
    Owner owner{row.text(0), "", userDisplayName(tx, userId)};
    if (owner.name.empty()) {
        owner.name = owner.address.substr(0, owner.address.find('@'));
    }
    owner.text = owner.name + " <" + owner.address + ">";
    return owner;
}

// Mail older than 30 days is archived 40 percent of the time; everything else stays in the inbox.
std::string_view restingKind(DemoRandom& random, std::int64_t age) {
    if (age > 30 * kDay && random.chance(0.4)) {
        return folder_kind::archive;
    }
    return folder_kind::inbox;
}

// Sent mail is always read; other mail older than two days is read 95 percent of the time, and
// newer mail 40 percent. Mail older than a week is marked as seen junk.
void readState(DemoRandom& random, NewMessage& message, std::int64_t now) {
    const std::int64_t age = now - message.receivedAt;
    message.isRead = message.kind == folder_kind::sent ||
                     (age > 2 * kDay ? random.chance(0.95) : random.chance(0.4));
    message.flagged = random.chance(0.04);
    message.junkSeen = age > 7 * kDay;
}

void addConversation(DemoRandom& random, const Owner& owner, std::int64_t now,
                     std::vector<NewMessage>& mail) {
    const Correspondent& who = random.pick(correspondents());
    char thread[40];
    // The thread key is 'j' followed by 64 random bits in 16 hex digits.
    std::snprintf(thread, sizeof thread, "j%016llx",
                  static_cast<unsigned long long>(random.next()));
    const std::string subject = conversationSubject(random, who.language, who.work);
    std::int64_t at = now - random.between(kHour, kHistory);
    const std::int64_t length = random.between(1, 4);
    // The contact writes first and the owner on odd positions. The first message always fits
    // because it starts at least an hour before now, and later ones stop once they would pass now.
    for (std::int64_t i = 0; i < length && at <= now; ++i) {
        const bool fromOwner = i % 2 == 1;
        NewMessage message;
        message.thread = thread;
        message.subject = i == 0 ? subject : "Re: " + subject;
        message.sender = fromOwner ? owner.text : senderText(who);
        message.recipients = fromOwner ? senderText(who) : owner.text;
        message.body = letterBody(random, who.language, fromOwner ? who.first : owner.name,
                                  fromOwner ? owner.name : who.first, i > 0);
        message.receivedAt = at;
        // The owner's replies go to Sent; received messages go to the inbox or the archive.
        message.kind = fromOwner ? folder_kind::sent : restingKind(random, now - at);
        mail.push_back(std::move(message));
        at += random.between(kHour / 2, 2 * kDay);
    }
}

void addSingle(DemoRandom& random, const Owner& owner, std::int64_t now,
               std::vector<NewMessage>& mail) {
    NewMessage message;
    message.receivedAt = now - random.between(kHour, kHistory);
    message.recipients = owner.address;
    // Eight singles in ten are newsletters; the rest are junk, filed in Junk.
    if (random.chance(0.8)) {
        const Sender& sender = random.pick(newsletterSenders());
        TextMail letter =
            newsletterMail(random, sender, static_cast<long>(message.receivedAt / kDay % 400));
        message.sender = senderText(sender);
        message.subject = std::move(letter.subject);
        message.body = std::move(letter.body);
        message.html = std::move(letter.html);
        message.kind = restingKind(random, now - message.receivedAt);
    } else {
        TextMail junk = junkMail(random);
        message.sender = senderText(random.pick(junkSenders()));
        message.subject = std::move(junk.subject);
        message.body = std::move(junk.body);
        message.kind = folder_kind::junk;
    }
    mail.push_back(std::move(message));
}

} // namespace

void fillJoinedMailbox(Transaction& tx, std::int64_t userId, std::int64_t mailboxId,
                       std::int64_t now) {
    const Owner owner = ownerOf(tx, userId, mailboxId);
    // The same mailbox id gives the same draws, so with the same now the mailbox gets the same
    // mail.
    DemoRandom random(static_cast<std::uint64_t>(mailboxId) ^ kSeedSalt);
    std::vector<NewMessage> mail;
    while (mail.size() < kMessages) {
        if (random.chance(0.6)) {
            addConversation(random, owner, now, mail);
        } else {
            addSingle(random, owner, now, mail);
        }
    }
    // Ids follow arrival, as they would for mail fetched from the provider.
    std::stable_sort(mail.begin(), mail.end(), [](const NewMessage& a, const NewMessage& b) {
        return a.receivedAt < b.receivedAt;
    });
    std::map<std::string, std::int64_t, std::less<>> folderRows;
    // The random read states are drawn after sorting, in arrival order.
    for (NewMessage& message : mail) {
        auto found = folderRows.find(message.kind);
        if (found == folderRows.end()) {
            // The result of folderOfKind is dereferenced, so this mailbox must have a folder for
            // each kind used.
            found =
                folderRows.emplace(message.kind, *folderOfKind(tx, mailboxId, message.kind)).first;
        }
        message.mailboxId = mailboxId;
        message.folderRow = found->second;
        readState(random, message, now);
        insertMessage(tx, userId, message);
    }
}

} // namespace tarnwick::service::demo
