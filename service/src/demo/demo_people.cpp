/*
 * Holds the demo's fixed lists of senders and turns a sender into the text of a From header. Each
 * list is a function-local static built on its first call and handed out by reference, so every
 * caller shares one copy for the program's life. The string_view fields point at string literals,
 * which never go out of scope. Correspondents also carry a language and a work flag for the rest
 * of the generator; the newsletter, shop and junk lists carry only a display name and an address.
 */
#include "demo/demo_people.h"

namespace tarnwick::service::demo {

const std::vector<Correspondent>& correspondents() {
    using S = SenderStyle;
    // Built once, on the first call; every later call returns the same vector. Each row gives
    // first name, last name, address, language code, address style and whether the person writes
    // to the work mailbox.
    static const std::vector<Correspondent> people = {
        {"Jane", "Doe", "jane.doe@example.com", "en", S::QuotedLastFirst, true},
        {"Marcus", "Webb", "marcus@webb-studio.example", "en", S::NameAndAddress, true},
        {"Priya", "Raman", "priya.raman@example.org", "en", S::NameAndAddress, true},
        {"Tom", "Okafor", "tom.okafor@example.net", "en", S::AddressOnly, false},
        {"Elena", "García", "elena.garcia@example.es", "en", S::NameAndAddress, false},
        {"Sam", "Lindqvist", "sam@lindqvist.example", "en", S::QuotedLastFirst, false},
        {"Grace", "Chen", "grace.chen@example.com", "en", S::NameAndAddress, true},
        {"Oliver", "Brandt", "o.brandt@example.de", "de", S::QuotedLastFirst, true},
        {"Hannah", "Fischer", "hannah.fischer@example.de", "de", S::NameAndAddress, false},
        {"Mum", "", "mum@family.example", "en", S::NameAndAddress, false},
        {"Leo", "Martins", "leo.martins@example.com", "en", S::AddressOnly, false},
        {"Aisha", "Bello", "aisha.bello@example.org", "en", S::NameAndAddress, true},
        {"ليلى", "حداد", "layla.haddad@example.com", "ar", S::NameAndAddress, false},
        {"عمر", "الخطيب", "omar.khatib@example.net", "ar", S::NameAndAddress, true},
        {"Yuki", "Tanaka", "yuki.tanaka@example.jp", "ja", S::NameAndAddress, true},
        {"美咲", "佐藤", "misaki.sato@example.jp", "ja", S::NameAndAddress, false},
        {"Дмитрий", "Иванов", "dmitry.ivanov@example.ru", "ru", S::QuotedLastFirst, true},
        {"Ελένη", "Παπαδοπούλου", "eleni.p@example.gr", "el", S::NameAndAddress, false},
        {"伟", "王", "wei.wang@example.cn", "zh", S::NameAndAddress, true},
        {"Nora", "Kelly", "nora.kelly@example.ie", "en", S::QuotedLastFirst, false},
        {"Ben", "Adeyemi", "ben@adeyemi-design.example", "en", S::NameAndAddress, true},
        {"Clara", "Novak", "clara.novak@example.cz", "en", S::AddressOnly, true},
        {"Finn", "O'Brien", "finn.obrien@example.ie", "en", S::NameAndAddress, false},
        {"Rosa", "Ibáñez", "rosa.ibanez@example.mx", "en", S::NameAndAddress, false},
    };
    return people;
}

const std::vector<Sender>& newsletterSenders() {
    static const std::vector<Sender> senders = {
        {"The Weekly Byte", "newsletter@weeklybyte.example"},
        {"Garden Notes", "hello@gardennotes.example"},
        {"City Cycling Club", "news@citycycling.example"},
        {"Kitchen Table", "recipes@kitchentable.example"},
        {"Open Source Digest", "digest@osdigest.example"},
        {"Museum of Maps", "friends@museumofmaps.example"},
    };
    return senders;
}

const std::vector<Sender>& shopSenders() {
    static const std::vector<Sender> senders = {
        {"Northwind Books", "orders@northwind-books.example"},
        {"Harbor Rail", "tickets@harborrail.example"},
        {"Brightline Energy", "billing@brightline-energy.example"},
        {"Copper Kettle Café", "receipts@copperkettle.example"},
        {"Skyward Air", "noreply@skywardair.example"},
    };
    return senders;
}

const std::vector<Sender>& junkSenders() {
    static const std::vector<Sender> senders = {
        {"Prize Department", "winner@claim-now.example"},
        {"Account Security", "security@acc0unt-verify.example"},
        {"Dr. Frank Miracle", "frank@miracle-pills.example"},
        {"", "deals4u@bulkmail.example"},
        {"Crypto Gains", "profit@cryptogains.example"},
    };
    return senders;
}

// Copies the views into strings so the concatenations below are plain std::string additions.
// QuotedLastFirst puts the last name first, inside quotes: first "A", last "B" and address a@b
// give "B, A" <a@b>.
std::string senderText(const Correspondent& person) {
    const std::string first(person.first);
    const std::string last(person.last);
    const std::string address(person.address);
    switch (person.style) {
    case SenderStyle::AddressOnly:
        return address;
    case SenderStyle::QuotedLastFirst:
        return "\"" + last + ", " + first + "\" <" + address + ">";
    case SenderStyle::NameAndAddress:
        // NameAndAddress leaves the switch to share the formatting below, which any other style
        // value would also reach.
        break;
    }
    // With no last name, only the first name is used and no trailing space is added: first "A" and
    // last "" give A <a@b>.
    const std::string name = last.empty() ? first : first + " " + last;
    return name + " <" + address + ">";
}

std::string senderText(const Sender& sender) {
    // A sender with no display name, as one junk sender has, is written as a bare address rather
    // than an empty name before angle brackets.
    if (sender.name.empty()) {
        return std::string(sender.address);
    }
    return std::string(sender.name) + " <" + std::string(sender.address) + ">";
}

} // namespace tarnwick::service::demo
