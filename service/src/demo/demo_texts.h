#pragma once

#include "demo/demo_people.h"
#include "demo/demo_random.h"

#include <string>
#include <string_view>

namespace tarnwick::service::demo {

struct TextMail {
    std::string subject;
    std::string body;
    std::string html; // empty for plain-text mail
};

// The subject that starts a conversation with someone writing in `language`.
std::string conversationSubject(DemoRandom& random, std::string_view language, bool work);

// A personal or work letter of a few paragraphs, in the writer's language.
std::string letterBody(DemoRandom& random, std::string_view language, std::string_view toName,
                       std::string_view fromName, bool reply);

// A newsletter issue with an HTML body and its plain-text version.
TextMail newsletterMail(DemoRandom& random, const Sender& sender, long issue);

// An order, ticket or bill; `document` says what the attached file is.
struct ReceiptMail {
    TextMail mail;
    std::string documentName;
    enum class Kind { Pdf, Csv, Png } kind;
};
ReceiptMail receiptMail(DemoRandom& random, const Sender& sender, long number);

TextMail junkMail(DemoRandom& random);

} // namespace tarnwick::service::demo
