#pragma once

#include "client/base/person.h"
#include "client/base/record.h"

#include <QString>

namespace tarnwick {

// What a message row shows, as text.

// The person of the row's avatar: the first recipient of sent mail, else the sender.
Person rowPerson(const Record& message);
// "To: Ann, bob@x.org" for sent mail; else the sender's name, address or "(Unknown sender)".
QString rowName(const Record& message);
// The trimmed subject, or "(No subject)".
QString rowSubject(const Record& record);
// "preview" (else "body") on one line, or "No preview available".
QString rowPreview(const Record& message);
// The mailbox address before its first at sign.
QString localPart(const QString& address);

// A draft's trimmed recipient, or "(No recipients)".
QString draftRecipient(const Record& draft);
// A draft's body on one line, or "No content".
QString draftBody(const Record& draft);

// Every run of white space as one space, trimmed.
QString oneLine(const QString& text);

} // namespace tarnwick
