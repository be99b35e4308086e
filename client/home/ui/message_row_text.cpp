/*
 * Turns message and draft records into the strings a row shows, with translated placeholders when
 * a field is empty.
 */
#include "client/home/ui/message_row_text.h"

#include "client/base/message_facts.h"
#include "client/base/message_preview.h"
#include "client/base/shown_text.h"
#include "client/home/ui/home_texts.h"

namespace tarnwick {

QString oneLine(const QString& text) {
    return text.simplified();
}

// Sent mail whose recipients fail to parse into anyone falls back to the sender.
Person rowPerson(const Record& message) {
    if (isSent(message)) {
        QList<Person> recipients = parsePeople(message.text("recipients"));
        if (!recipients.isEmpty())
            return recipients.constFirst();
    }
    return parsePerson(message.text("sender"));
}

QString rowName(const Record& message) {
    if (isSent(message)) {
        QList<Person> recipients = parsePeople(message.text("recipients"));
        if (recipients.isEmpty())
            return QCoreApplication::translate("MessageRowText", "To: (no recipients)");
        // Every recipient's label is listed, joined by commas, after "To: ".
        QStringList names;
        for (const Person& person : recipients)
            names << person.label();
        return QCoreApplication::translate("MessageRowText", "To: ") +
               names.join(QStringLiteral(", "));
    }
    // The fallbacks go in order: the name, then the address, then the placeholder.
    Person sender = parsePerson(message.text("sender"));
    if (!sender.name.isEmpty())
        return sender.name;
    if (!sender.address.isEmpty())
        return sender.address;
    return QCoreApplication::translate("MessageRowText", "(Unknown sender)");
}

QString rowSubject(const Record& record) {
    // A subject made only of white space counts as empty.
    QString subject = record.text("subject").trimmed();
    return subject.isEmpty() ? shownText(texts::noSubject) : subject;
}

QString rowPreview(const Record& message) {
    // The text is collapsed before the test, so a preview made only of white space shows the
    // placeholder.
    const QString text = oneLine(previewOrBody(message));
    return text.isEmpty() ? QCoreApplication::translate("MessageRowText", "No preview available")
                          : text;
}

QString localPart(const QString& address) {
    // Only the first at sign counts, and an address without one is returned whole.
    qsizetype at = address.indexOf(u'@');
    return at < 0 ? address : address.left(at);
}

QString draftRecipient(const Record& draft) {
    QString recipient = draft.text("recipient").trimmed();
    return recipient.isEmpty() ? QCoreApplication::translate("MessageRowText", "(No recipients)")
                               : recipient;
}

QString draftBody(const Record& draft) {
    QString body = oneLine(draft.text("body"));
    return body.isEmpty() ? QCoreApplication::translate("MessageRowText", "No content") : body;
}

} // namespace tarnwick
