#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::service::demo {

// How a sender's address text is written: all three forms occur in real mail.
enum class SenderStyle { NameAndAddress, QuotedLastFirst, AddressOnly };

struct Correspondent {
    std::string_view first;
    std::string_view last;
    std::string_view address;
    std::string_view language; // "en", "ar", "ja", "ru", "el", "zh", "de"
    SenderStyle style;
    bool work; // writes to the work mailbox rather than the personal ones
};

struct Sender {
    std::string_view name;
    std::string_view address;
};

const std::vector<Correspondent>& correspondents();
const std::vector<Sender>& newsletterSenders();
const std::vector<Sender>& shopSenders();
const std::vector<Sender>& junkSenders();

// The address text of a correspondent in their own style, such as `"Doe, Jane"
// <jane@example.com>`, `Jane Doe <jane@example.com>` or a bare address.
std::string senderText(const Correspondent& person);

std::string senderText(const Sender& sender);

} // namespace tarnwick::service::demo
