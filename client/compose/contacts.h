#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace tarnwick {

class MailStore;

// Someone the user wrote to or heard from: the lower-cased address, the display name ("" when
// none was seen) and how much and how recently they were in touch.
struct Contact {
    QString address;
    QString name;
    double score = 0;
};

// Every address of an address text, left to right, with the display name written before it
// ("" when none); addresses lower-cased, no score.
QList<Contact> parseContacts(const QString& text);

// What goes into an address field for the contact: "Name <address>", or the bare address when
// there is no name or the name holds a character that would break the list.
QString contactText(const Contact& contact);

// Machine senders (noreply, do-not-reply, mailer-daemon, postmaster, bounce, notifications),
// which are never suggested.
bool isRobotAddress(const QString& address);

// The contact list derived from the user's own mail. The people on the message list, scored
// by how recent each message is (sent mail counts three times), highest first; robots and
// the user's own mailboxes are left out. Built once per change of the message list (a new
// list or another length) and kept with the store.
namespace Contacts {

const std::vector<Contact>& contacts(MailStore& store);

// Whether the list is built from the current message list.
bool contactsReady(MailStore& store);

// Builds a stale list in slices between events, so the window stays responsive on a large
// account, and runs `ready` (if given) once the list is current; at once when it already is.
void prepareContacts(MailStore& store, std::function<void()> ready = {});

// At most 6 contacts whose address, domain, a word of the name, or (when the query holds a
// space) the name starts with the normalised query; none for an empty query.
std::vector<Contact> suggestContacts(MailStore& store, const QString& query);

} // namespace Contacts

} // namespace tarnwick
