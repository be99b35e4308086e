// What a reply or a forward starts with: the sending mailbox, recipients, subject and quote.
#include "client/compose/reply_preset.h"

#include "client/base/json_keys.h"
#include "client/base/message_facts.h"
#include "client/base/person.h"
#include "client/format/date_labels.h"
#include "client/store/mail_store.h"

#include <QRegularExpression>

namespace tarnwick {
namespace {

const Key kRecipients{"recipients"};
const Key kCc{"cc"};
const Key kBody{"body"};

// A value that is not text reads as an empty string, so the builders below only ever join text.
QString textOf(const Record& record, Key key) {
    return record.isText(key) ? record.text(key) : QString();
}

// Characters that would split or end a display name when written bare.
bool needsQuotes(const QString& name) {
    for (QChar c : name)
        if (c == u',' || c == u';' || c == u'"' || c == u'<' || c == u'>')
            return true;
    return false;
}

// Name <address>, with the name quoted when it holds a separator, so the list reads back as
// the same people.
QString written(const Person& person) {
    // Names without a separator, and people who lack a name or an address, are written by
    // Person::toString as they are.
    if (person.name.isEmpty() || person.address.isEmpty() || !needsQuotes(person.name))
        return person.toString();
    QString escaped = person.name;
    // Backslashes are escaped before quotes, so the backslashes added for quotes are not doubled:
    // a"b,c becomes "a\"b,c" <address>.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + QStringLiteral("\" <") + person.address + u'>';
}

// Keeps the people whose address is present, not the user's own and not kept before.
class Kept {
public:
    explicit Kept(const QSet<QString>& own) : m_own(own) {}
    void offer(const Person& person, QStringList& into) {
        // Addresses are compared in lower case; the first spelling offered is the one written.
        const QString key = person.address.toLower();
        // replyRecipients uses one Kept for both To and Cc, so a person already in To is not
        // repeated in Cc.
        if (key.isEmpty() || m_own.contains(key) || m_seen.contains(key))
            return;
        m_seen.insert(key);
        into.append(written(person));
    }

private:
    const QSet<QString>& m_own;
    QSet<QString> m_seen;
};

// One or more reply or forward markers at the start, each with its colon.
const QRegularExpression& markerChain() {
    // Matches a whole chain such as "Re: Fwd: AW: ", so a reply to a reply still gets one prefix.
    // Each marker needs its colon, so a subject like "Return" is left alone.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*((re|fw|fwd|aw|wg)\s*:\s*)+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

QSet<QString> ownAddresses(const MailStore& store) {
    QSet<QString> own;
    for (const Record& box : store.boxes)
        own.insert(textOf(box, jsonKeys::address).toLower());
    own.insert(store.email.toLower());
    // Removes the empty entry that a box without an address, or an empty account email, would add.
    own.remove(QString());
    return own;
}

std::pair<QString, QString> replyRecipients(const Record& message, const QSet<QString>& own,
                                            bool replyAll) {
    Kept kept(own);
    QStringList to;
    // A reply to the user's own sent message goes back to its recipients rather than to the user;
    // in this case reply and reply all differ only in Cc.
    if (isSent(message)) {
        for (const Person& person : parsePeople(textOf(message, kRecipients)))
            kept.offer(person, to);
    } else {
        // The sender comes first in To; with reply all the original recipients follow, with own
        // addresses and repeats left out.
        kept.offer(parsePerson(textOf(message, jsonKeys::sender)), to);
        if (replyAll)
            for (const Person& person : parsePeople(textOf(message, kRecipients)))
                kept.offer(person, to);
    }
    QStringList cc;
    if (replyAll)
        for (const Person& person : parsePeople(textOf(message, kCc)))
            kept.offer(person, cc);
    return {to.join(QStringLiteral(", ")), cc.join(QStringLiteral(", "))};
}

QString replySubject(const QString& prefix, const QString& subject) {
    QString rest = subject;
    const QRegularExpressionMatch chain = markerChain().match(subject);
    if (chain.hasMatch())
        rest = subject.mid(chain.capturedEnd());
    return prefix + QStringLiteral(": ") + rest;
}

QString quotedOriginal(const Record& message) {
    QString sent = fullTime(textOf(message, jsonKeys::receivedAt));
    // Only the first " at " in the full time text is changed, to a single space; a text without
    // one is kept as it is.
    const qsizetype at = sent.indexOf(QStringLiteral(" at "));
    if (at >= 0)
        sent.replace(at, 4, QStringLiteral(" "));
    return QStringLiteral("\n\n") + QString(32, u'_') + u'\n' + QStringLiteral("From: ") +
           textOf(message, jsonKeys::sender) + u'\n' + QStringLiteral("Sent: ") + sent + u'\n' +
           QStringLiteral("To: ") + textOf(message, kRecipients) + u'\n' +
           QStringLiteral("Subject: ") + textOf(message, jsonKeys::subject) +
           QStringLiteral("\n\n") + textOf(message, kBody);
}

Record responsePreset(const MailStore& store, const Record& message, const QString& kind) {
    // Any kind other than "reply" or "reply_all" is treated as a forward, which gets no
    // recipients.
    const bool reply = kind == QStringLiteral("reply");
    const bool replyAll = kind == QStringLiteral("reply_all");
    const bool forward = !reply && !replyAll;
    std::pair<QString, QString> recipients;
    if (!forward)
        recipients = replyRecipients(message, ownAddresses(store), replyAll);

    Record preset;
    // The compose window shows the title through shownText.
    preset.setText("title", QString::fromUtf8(reply      ? QT_TRANSLATE_NOOP("texts", "Reply")
                                              : replyAll ? QT_TRANSLATE_NOOP("texts", "Reply all")
                                                         : QT_TRANSLATE_NOOP("texts", "Forward")));
    preset.set(jsonKeys::mailboxId, message.value(jsonKeys::mailboxId));
    preset.setText("recipient", recipients.first);
    preset.setText("cc", recipients.second);
    // Forwards and messages marked live get no reply_to_id.
    if (!forward && !message.isTrue(jsonKeys::live))
        preset.set("reply_to_id", message.value(jsonKeys::id));
    preset.setText(jsonKeys::subject,
                   replySubject(forward ? QStringLiteral("Fw") : QStringLiteral("Re"),
                                textOf(message, jsonKeys::subject)));
    // Every preset, whether reply or forward, starts its body with the quoted original below two
    // blank lines.
    preset.setText(kBody, quotedOriginal(message));
    return preset;
}

} // namespace tarnwick
