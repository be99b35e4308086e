/*
 * Fills a demo account with a generated mail history in two passes, all inside one transaction.
 * First, planMail draws from the settings' seed a list of planned messages, each with a time,
 * mailbox, category, sender, thread and a seed of its own, and sorts the list oldest first. Then
 * fillDemoAccount turns each plan into a message with writeMessage, which draws only from that
 * message's seed. Each message's folder row is resolved through a per-mailbox cache, and messages
 * are inserted under consecutive ids. The account's demo_filled flag, set in the same transaction,
 * keeps the fill from happening twice. nextLiveMail is separate: it composes one new message for
 * an account that already exists.
 */
#include "demo/demo_generator.h"

#include "demo/demo_files.h"
#include "demo/demo_mailboxes.h"
#include "demo/demo_people.h"
#include "demo/demo_texts.h"
#include "mail/folder_kind.h"
#include "mail/mailboxes.h"
#include "mail/messages.h"
#include "util/time_util.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace tarnwick::service::demo {

namespace {

// Times are in milliseconds.
constexpr std::int64_t kHour = 3600LL * 1000;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kHistory = 548 * kDay; // about eighteen months
const std::string kUserName = "Alex Morgan";

enum class Category { Letter, Reply, Newsletter, Receipt, Junk };

// What one message will be; its text is made only when it is written, from its own seed.
struct Planned {
    std::int64_t at = 0;
    // An index into the boxes vector, not a database id.
    std::size_t mailbox = 0;
    Category category = Category::Letter;
    std::size_t sender = 0; // correspondent, newsletter, shop or junk sender index
    // An index into Plan::threads, read only for letters and replies.
    std::size_t thread = 0;
    // Chooses between the thread's own subject and a 'Re:' one.
    bool firstInThread = true;
    std::uint64_t seed = 0;
    bool trashed = false; // lies in the trash whatever its category
};

// A conversation's stored thread key and the subject shared by all of its messages.
struct Thread {
    std::string key;
    std::string subject;
};

// Picks one of the mailboxes with the given role at random. With none matching it returns index 0,
// the user's own mailbox, and draws nothing from the generator.
std::size_t mailboxFor(DemoRandom& random, const std::vector<DemoMailbox>& boxes, Role role) {
    std::vector<std::size_t> matching;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].role == role) {
            matching.push_back(i);
        }
    }
    return matching.empty() ? 0 : matching[random.below(matching.size())];
}

std::size_t personalMailbox(DemoRandom& random, const std::vector<DemoMailbox>& boxes) {
    // Rolls under 50 go to the own mailbox, rolls from 50 to 87 to the personal one, and the rest
    // to the broken one.
    const double roll = static_cast<double>(random.below(100));
    return mailboxFor(random, boxes,
                      roll < 50   ? Role::Own
                      : roll < 88 ? Role::Personal
                                  : Role::Broken);
}

struct Plan {
    std::vector<Planned> messages;
    std::vector<Thread> threads;
};

// Adds one thread record and a run of alternating messages whose length is drawn by between(1, 6).
// The run stops early once the plan holds limit messages or the next message would fall after now,
// so a conversation never pushes the plan past its size.
void planConversation(DemoRandom& random, const std::vector<DemoMailbox>& boxes, std::int64_t now,
                      std::int64_t limit, Plan& plan) {
    const std::size_t person = random.below(correspondents().size());
    const Correspondent& who = correspondents()[person];
    // Work contacts land in the work mailbox 70 percent of the time and otherwise in the
    // side-project one; other contacts go wherever personalMailbox sends them.
    const std::size_t mailbox =
        who.work ? mailboxFor(random, boxes, random.chance(0.7) ? Role::Work : Role::SideProject)
                 : personalMailbox(random, boxes);
    const std::size_t thread = plan.threads.size();
    // The key is 'c', the thread index in six hex digits, then 32 random bits in eight: thread 10
    // gives 'c00000a' followed by the random part.
    char key[24];
    std::snprintf(key, sizeof key, "c%06zx%08llx", thread,
                  static_cast<unsigned long long>(random.next() & 0xFFFFFFFFu));
    plan.threads.push_back({key, conversationSubject(random, who.language, who.work)});
    std::int64_t at = now - random.between(0, kHistory);
    // About one conversation in five is opened by the user; after that the sender alternates with
    // each message.
    bool fromUser = random.chance(0.2);
    const std::int64_t length = random.between(1, 6);
    for (std::int64_t i = 0; i < length && static_cast<std::int64_t>(plan.messages.size()) < limit;
         ++i) {
        if (at > now) {
            break;
        }
        plan.messages.push_back({at, mailbox, fromUser ? Category::Reply : Category::Letter, person,
                                 thread, i == 0, random.next()});
        fromUser = !fromUser;
        // Each following message comes between a quarter of an hour and three days later.
        at += random.between(kHour / 4, 3 * kDay);
    }
}

// Adds one stand-alone message of the category; thread and firstInThread stay at 0 and true
// because only letters and replies read them.
void planSingle(DemoRandom& random, const std::vector<DemoMailbox>& boxes, std::int64_t now,
                Category category, Plan& plan) {
    std::size_t mailbox = 0;
    std::size_t sender = 0;
    if (category == Category::Newsletter) {
        mailbox =
            mailboxFor(random, boxes, random.chance(0.5) ? Role::SideProject : Role::Personal);
        sender = random.below(newsletterSenders().size());
    } else if (category == Category::Receipt) {
        mailbox = mailboxFor(random, boxes, random.chance(0.6) ? Role::Shopping : Role::Own);
        sender = random.below(shopSenders().size());
    } else {
        // Junk can land in any mailbox.
        mailbox = random.below(boxes.size());
        sender = random.below(junkSenders().size());
    }
    plan.messages.push_back(
        {now - random.between(0, kHistory), mailbox, category, sender, 0, true, random.next()});
}

// Every mailbox gets fresh junk and a deleted newsletter, so the combined Junk and Trash
// show mail of each account, and the junk counters something to count, even in a small demo.
void planFolderSamples(DemoRandom& random, const std::vector<DemoMailbox>& boxes, std::int64_t now,
                       std::int64_t count, Plan& plan) {
    // A mailbox gets its two messages only while both still fit under count: with count 5 the
    // first two mailboxes get theirs and the loop stops.
    for (std::size_t mailbox = 0; mailbox < boxes.size(); ++mailbox) {
        if (static_cast<std::int64_t>(plan.messages.size()) + 2 > count) {
            return;
        }
        // The junk is from one hour to two days old. The newsletter, from one to 60 days back, is
        // marked trashed so that folderFor files it in Trash.
        plan.messages.push_back({now - random.between(kHour, 2 * kDay), mailbox, Category::Junk,
                                 random.below(junkSenders().size()), 0, true, random.next()});
        Planned deleted{now - random.between(kDay, 60 * kDay),
                        mailbox,
                        Category::Newsletter,
                        random.below(newsletterSenders().size()),
                        0,
                        true,
                        random.next()};
        deleted.trashed = true;
        plan.messages.push_back(deleted);
    }
}

// For a positive count the plan ends with exactly count messages, because the folder samples come
// first and each branch below adds only while the plan is under the limit. Rolls under 62 start a
// conversation, 62 to 79 a newsletter, 80 to 92 a receipt, and the rest junk.
Plan planMail(DemoRandom& random, const std::vector<DemoMailbox>& boxes, std::int64_t now,
              std::int64_t count) {
    Plan plan;
    plan.messages.reserve(static_cast<std::size_t>(count));
    planFolderSamples(random, boxes, now, count, plan);
    while (static_cast<std::int64_t>(plan.messages.size()) < count) {
        const std::size_t roll = random.below(100);
        if (roll < 62) {
            planConversation(random, boxes, now, count, plan);
        } else if (roll < 80) {
            planSingle(random, boxes, now, Category::Newsletter, plan);
        } else if (roll < 93) {
            planSingle(random, boxes, now, Category::Receipt, plan);
        } else {
            planSingle(random, boxes, now, Category::Junk, plan);
        }
    }
    // Ids follow arrival, so the plan is written oldest first.
    std::stable_sort(plan.messages.begin(), plan.messages.end(),
                     [](const Planned& a, const Planned& b) { return a.at < b.at; });
    return plan;
}

// Where a message lies: recent mail mostly in the inbox, older mail often filed away.
std::string folderFor(DemoRandom& random, const Planned& planned, const DemoMailbox& box,
                      std::int64_t age) {
    // The checks run in order: replies always go to Sent and junk to Junk before the trashed flag
    // is read, and only the remaining mail draws a roll.
    if (planned.category == Category::Reply) {
        return std::string(folder_kind::sent);
    }
    if (planned.category == Category::Junk) {
        return std::string(folder_kind::junk);
    }
    if (planned.trashed) {
        return std::string(folder_kind::trash);
    }
    const std::size_t roll = random.below(100);
    // Mail older than 30 days: rolls 0 to 34 go to the archive, 35 to 42 to a custom folder key,
    // and 43 and 44 to Trash. A mailbox with no custom folders falls through the second check, so
    // rolls 35 to 44 all reach Trash.
    if (age > 30 * kDay) {
        if (roll < 35)
            return std::string(folder_kind::archive);
        if (roll < 43 && !box.customFolders.empty())
            return random.pick(box.customFolders);
        if (roll < 45)
            return std::string(folder_kind::trash);
    } else {
        // Recent mail: rolls 0 to 4 go to the archive, roll 5 to Trash, and the rest to the inbox.
        if (roll < 5)
            return std::string(folder_kind::archive);
        if (roll < 6)
            return std::string(folder_kind::trash);
    }
    return std::string(folder_kind::inbox);
}

// English and German contacts, and anyone without a last name, are named by first name alone; all
// others by first and last name.
std::string correspondentName(const Correspondent& who) {
    return who.last.empty() || who.language == "en" || who.language == "de"
               ? std::string(who.first)
               : std::string(who.first) + " " + std::string(who.last);
}

// Builds the attachment for the receipt's kind. The Png kind, like any value the cases do not
// return for, leaves the switch and gets the one ticket image, which is made on first use and
// shared by all such receipts.
NewAttachment receiptFile(const ReceiptMail& receipt, DemoRandom& random, const Sender& shop) {
    switch (receipt.kind) {
    case ReceiptMail::Kind::Pdf:
        return {receipt.documentName, "application/pdf",
                makePdf({std::string(shop.name), "Invoice " + receipt.documentName,
                         "Thank you for your order."})};
    case ReceiptMail::Kind::Csv:
        return {receipt.documentName, "text/csv",
                makeCsv({{"Date", "Description", "Amount"},
                         {"2024-01-05", "Monthly plan", std::to_string(random.between(10, 90))},
                         {"2024-01-19", "Extra, \"priority\" service",
                          std::to_string(random.between(5, 40))}})};
    case ReceiptMail::Kind::Png:
        break;
    }
    static const std::string ticket = makePng(48, 32, 40, 110, 200);
    return {receipt.documentName, "image/png", ticket};
}

// Fills in the text and files of a planned message.
NewMessage writeMessage(const Planned& planned, const Plan& plan,
                        const std::vector<DemoMailbox>& boxes, std::int64_t now) {
    // A fresh generator from the message's own seed, so the message's text does not depend on
    // which messages were written before it.
    DemoRandom random(planned.seed);
    const DemoMailbox& box = boxes[planned.mailbox];
    const std::string user = kUserName + " <" + box.address + ">";
    NewMessage message;
    message.mailboxId = box.id;
    message.receivedAt = planned.at;
    message.thread = "";
    const std::int64_t age = now - planned.at;
    // At this point the kind holds a folder kind or a custom folder key; fillDemoAccount replaces
    // it with the stored kind.
    message.kind = folderFor(random, planned, box, age);
    switch (planned.category) {
    case Category::Letter:
    case Category::Reply: {
        const Correspondent& who = correspondents()[planned.sender];
        const Thread& thread = plan.threads[planned.thread];
        const bool fromUser = planned.category == Category::Reply;
        message.thread = thread.key;
        // Only the thread's first message keeps the bare subject.
        message.subject = planned.firstInThread ? thread.subject : "Re: " + thread.subject;
        message.sender = fromUser ? user : senderText(who);
        message.recipients = fromUser ? senderText(who) : user;
        // Only letters received from the contact can get a copy to a third contact, with a 15
        // percent chance.
        if (!fromUser && random.chance(0.15)) {
            message.cc = senderText(random.pick(correspondents()));
        }
        // In replies the contact's name is passed first and Alex second; received letters swap
        // them.
        message.body =
            letterBody(random, who.language, fromUser ? correspondentName(who) : "Alex",
                       fromUser ? "Alex" : correspondentName(who), !planned.firstInThread);
        // Made once on first use and shared by every letter that carries it.
        static const std::string photo = makePng(64, 48, 220, 120, 60);
        // About 6 percent of letters carry a file, split evenly between the photo and a PDF note
        // that repeats up to 60 bytes of the subject.
        if (random.chance(0.06)) {
            message.attachments.push_back(
                random.chance(0.5)
                    ? NewAttachment{"photo.png", "image/png", photo}
                    : NewAttachment{"notes.pdf", "application/pdf",
                                    makePdf({"Notes", message.subject.substr(0, 60)})});
        }
        break;
    }
    case Category::Newsletter: {
        const Sender& sender = newsletterSenders()[planned.sender];
        const TextMail mail =
            newsletterMail(random, sender, static_cast<long>(planned.at / kDay % 400));
        message.subject = mail.subject;
        message.body = mail.body;
        message.html = mail.html;
        message.sender = senderText(sender);
        message.recipients = box.address;
        break;
    }
    case Category::Receipt: {
        const Sender& shop = shopSenders()[planned.sender];
        // A number drawn below 900000 is handed to receiptMail together with the shop.
        const ReceiptMail receipt =
            receiptMail(random, shop, static_cast<long>(random.below(900000)));
        message.subject = receipt.mail.subject;
        message.body = receipt.mail.body;
        message.sender = senderText(shop);
        message.recipients = box.address;
        message.attachments.push_back(receiptFile(receipt, random, shop));
        break;
    }
    case Category::Junk: {
        const TextMail mail = junkMail(random);
        message.subject = mail.subject;
        message.body = mail.body;
        message.sender = senderText(junkSenders()[planned.sender]);
        message.recipients = box.address;
        break;
    }
    }
    // Replies are always read; other mail older than two days is read 97 percent of the time, and
    // newer mail 35 percent.
    message.isRead = planned.category == Category::Reply ||
                     (age > 2 * kDay ? random.chance(0.97) : random.chance(0.35));
    message.flagged = random.chance(0.03);
    // Set for every message older than 30 days, whatever its folder.
    message.junkSeen = age > 30 * kDay;
    return message;
}

// Inserts five fixed drafts with numeric ids 1 to 5, then raises the user's next_draft_id to at
// least 6.
void writeDrafts(Transaction& tx, std::int64_t userId, const std::vector<DemoMailbox>& boxes,
                 std::int64_t now) {
    struct DraftText {
        std::size_t mailbox;
        const char* recipient;
        const char* subject;
        const char* body;
        const char* html;
        std::optional<std::int64_t> sendAt;
    };
    // The scheduled draft rounds now down to a whole day, then adds one day and eight hours: with
    // now at 15:00 of some day it becomes 08:00 of the next, counted on epoch-day boundaries.
    const std::vector<DraftText> drafts = {
        {0,
         "Tom Okafor <tom.okafor@example.net>",
         "Hiking on the 12th?",
         "Hi Tom,\n\nAre you still up for the ridge walk? I can drive.\n\nAlex\n",
         "",
         {}},
        {2,
         "\"Doe, Jane\" <jane.doe@example.com>",
         "Notes for the quarterly review",
         "Jane,\n\nHere are my first thoughts:\n- roadmap\n- hiring\n- budget\n",
         "<p>Jane,</p><p>Here are my first thoughts:</p><ul><li>roadmap</li><li>hiring</li>"
         "<li>budget</li></ul>",
         {}},
        {1,
         "ليلى حداد <layla.haddad@example.com>",
         "شكراً على الدعوة",
         "مرحباً ليلى،\n\nشكراً جزيلاً على الدعوة، سأحضر بكل سرور.\n\nأليكس\n",
         "",
         {}},
        {0, "Mum <mum@family.example>", "Sunday lunch",
         "Hi Mum,\n\nWe will be there around one. Shall I bring dessert?\n\nAlex\n", "",
         // Scheduled for tomorrow morning.
         (now / kDay + 1) * kDay + 8 * kHour},
        {3, "", "Ideas for the side project", "A list to come back to.\n", "", {}},
    };
    std::int64_t id = 1;
    for (const DraftText& draft : drafts) {
        // A draft's mailbox index is clamped to the last box, so the draft still gets a mailbox
        // when there are fewer boxes.
        const std::int64_t mailboxId = boxes[std::min(draft.mailbox, boxes.size() - 1)].id;
        tx.run("INSERT INTO drafts (user_id, draft_key, numeric_id, version, mailbox_id, "
               "recipient, cc, bcc, reply_to_id, subject, body, html, updated_at, send_at) "
               "VALUES (?, ?, 1, 1, ?, ?, '', '', NULL, ?, ?, ?, ?, ?)",
               userId, std::to_string(id), mailboxId, draft.recipient, draft.subject, draft.body,
               draft.html, now - id * 3 * kHour, draft.sendAt);
        ++id;
    }
    // MAX keeps a higher counter that is already stored.
    tx.run("UPDATE users SET next_draft_id = MAX(next_draft_id, ?) WHERE id = ?", id, userId);
}

// Matches either a built-in folder by its kind or a custom folder by its key, so a custom key
// yields the kind 'custom'. Returns the folder row and the stored kind.
std::pair<std::int64_t, std::string> folderRowFor(Transaction& tx, std::int64_t mailboxId,
                                                  const std::string& folder) {
    auto row = tx.query("SELECT row, kind FROM folders WHERE mailbox_id = ?1 AND "
                        "((kind = ?2 AND kind <> 'custom') OR folder_key = ?2) LIMIT 1",
                        mailboxId, folder);
    row.step();
    return {row.integer(0), row.text(1)};
}

} // namespace

bool fillDemoAccount(Database& db, std::int64_t userId, const DemoSettings& settings,
                     std::int64_t now) {
    Transaction tx(db);
    auto user = tx.query("SELECT email, demo_filled FROM users WHERE id = ?", userId);
    user.step();
    // Returns false without writing anything when the account was filled before.
    if (user.boolean(1)) {
        return false;
    }
    const std::string email = user.text(0);
    // The flag is set in the same transaction as the mail, so a fill that is never committed
    // leaves the account unfilled.
    tx.run("UPDATE users SET display_name = ?, demo_filled = 1 WHERE id = ?", kUserName, userId);
    const std::vector<DemoMailbox> boxes = createDemoMailboxes(tx, userId, email);

    // The whole plan depends only on settings.seed, now and the mailboxes.
    DemoRandom random(settings.seed);
    const Plan plan = planMail(random, boxes, now, settings.messages);
    // Folder rows are looked up once per mailbox and folder, not once per message.
    std::map<std::pair<std::int64_t, std::string>, std::pair<std::int64_t, std::string>> folderRows;
    // Ids start at the value returned here and rise by one per message in plan order, so they
    // follow arrival time.
    std::int64_t id =
        allocateMessageIds(tx, userId, static_cast<std::int64_t>(plan.messages.size()));
    int snoozed = 0;
    for (const Planned& planned : plan.messages) {
        NewMessage message = writeMessage(planned, plan, boxes, now);
        // The cache key is the mailbox id together with the folder kind or custom key that
        // writeMessage chose.
        const auto key = std::make_pair(message.mailboxId, message.kind);
        auto found = folderRows.find(key);
        if (found == folderRows.end()) {
            found =
                folderRows.emplace(key, folderRowFor(tx, message.mailboxId, message.kind)).first;
        }
        // A user folder is named by its id in the plan and stored with the kind "custom".
        message.folderRow = found->second.first;
        message.kind = found->second.second;
        // Two recent inbox messages wait, snoozed, for tomorrow and for next week.
        if (message.kind == folder_kind::inbox && now - planned.at < 5 * kDay && snoozed < 2 &&
            !message.isRead) {
            message.snoozedUntil = now + (snoozed == 0 ? kDay : 6 * kDay);
            ++snoozed;
        }
        insertMessageWithId(tx, userId, id++, message);
    }
    // Drafts go in after the mail and before the single commit.
    writeDrafts(tx, userId, boxes, now);
    tx.commit();
    return true;
}

// Composes one new message for a random mailbox of the user but does not insert it. Mailboxes with
// a non-empty last_error are skipped, and nullopt comes back when none remain. Three messages in
// four are letters from a random contact and the rest newsletters; the caller's generator is
// advanced.
std::optional<LiveMail> nextLiveMail(Transaction& tx, std::int64_t userId, DemoRandom& random,
                                     std::int64_t now) {
    std::vector<std::int64_t> mailboxes;
    auto rows = tx.query("SELECT id FROM mailboxes WHERE user_id = ? AND last_error = '' "
                         "ORDER BY position",
                         userId);
    while (rows.step()) {
        mailboxes.push_back(rows.integer(0));
    }
    if (mailboxes.empty()) {
        return std::nullopt;
    }
    const std::int64_t mailboxId = mailboxes[random.below(mailboxes.size())];
    auto address = tx.query("SELECT address FROM mailboxes WHERE id = ?", mailboxId);
    address.step();
    IncomingMail mail;
    if (random.chance(0.75)) {
        const Correspondent& who = random.pick(correspondents());
        mail.sender = senderText(who);
        mail.subject = conversationSubject(random, who.language, who.work);
        mail.body = letterBody(random, who.language, "Alex", correspondentName(who), false);
    } else {
        const Sender& sender = random.pick(newsletterSenders());
        const TextMail letter = newsletterMail(random, sender, static_cast<long>(now / kDay % 400));
        mail.sender = senderText(sender);
        mail.subject = letter.subject;
        mail.body = letter.body;
        mail.html = letter.html;
    }
    // Addressed with the account's display name and the chosen mailbox's address, and received at
    // now.
    mail.recipients = kUserName + " <" + address.text(0) + ">";
    mail.receivedAt = now;
    return LiveMail{mailboxId, std::move(mail)};
}

} // namespace tarnwick::service::demo
