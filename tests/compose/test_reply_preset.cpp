// What replies and forwards start with: recipients, subjects, the quote and the preset.
#include "client/base/person.h"
#include "client/compose/reply_preset.h"
#include "client/store/mail_store.h"
#include "tests/support/fakes.h"
#include "tests/support/store_fixture.h"

#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

const QSet<QString> own{QStringLiteral("me@home.org"), QStringLiteral("me@work.com")};

// Every test message has id 41, mailbox_id 2 and a subject with a chain of markers. Only folder
// varies: "sent" selects the case of replying to one's own sent mail.
Record message(const QString& sender, const QString& recipients, const QString& cc,
               const QString& folder = QStringLiteral("inbox")) {
    Record record;
    // 41 is the reply_to_id the presets rows expect when the preset joins the conversation.
    record.setInteger("id", 41);
    record.setInteger("mailbox_id", 2);
    record.setText("folder", folder);
    record.setText("sender", sender);
    record.setText("recipients", recipients);
    record.setText("cc", cc);
    // The double space after "Fwd:" is kept as is here; replySubject must trim it, and the quote
    // must show it unchanged.
    record.setText("subject", QStringLiteral("RE: Fwd:  Lunch"));
    record.setText("body", QStringLiteral("See you at noon."));
    record.setText("received_at", QStringLiteral("2026-03-04T10:00:00Z"));
    return record;
}

} // namespace

class TestReplyPreset : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a message, whether to reply to all, and the expected To and Cc as
    // comma-separated text.
    void recipients_data() {
        QTest::addColumn<Record>("message");
        QTest::addColumn<bool>("replyAll");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("cc");
        const QString a = QStringLiteral("Ann Lee <ann@x.org>");
        // A plain reply ignores the recipients and the cc, so Cc stays empty even though the
        // original had carl.
        QTest::newRow("reply goes to the sender only")
            << message(a, "me@home.org, bob@x.org", "carl@x.org") << false << a << "";
        QTest::newRow("reply all: sender and recipients, cc apart, never the user")
            << message(a, "ME@Home.org, Bob <bob@x.org>", "carl@x.org, me@work.com") << true
            << "Ann Lee <ann@x.org>, Bob <bob@x.org>"
            << "carl@x.org";
        QTest::newRow("an address in both lists is kept in To only")
            << message(a, "me@home.org, carl@x.org", "Carl@X.org, dee@x.org") << true
            << "Ann Lee <ann@x.org>, carl@x.org"
            << "dee@x.org";
        // The sender is the user and the only recipient is the user too, so no one is left for To.
        QTest::newRow("mail from the user's own address leaves To empty")
            << message("Me <me@home.org>", "me@home.org", "") << false << ""
            << "";
        // In the "sent" folder the sender is the user, so the reply goes to the original
        // recipients, names kept; a plain reply still leaves Cc empty.
        QTest::newRow("a reply to sent mail goes to its recipients again")
            << message("me@home.org", "bob@x.org, Dee <dee@x.org>", "carl@x.org", "sent") << false
            << "bob@x.org, Dee <dee@x.org>"
            << "";
        QTest::newRow("reply all to sent mail keeps its cc")
            << message("me@home.org", "bob@x.org", "carl@x.org", "sent") << true << "bob@x.org"
            << "carl@x.org";
        // Without the quotes, the comma would split one person into two list entries.
        QTest::newRow("a name with a comma is quoted")
            << message("\"Doe, John\" <john@x.com>", "me@home.org", "") << false
            << "\"Doe, John\" <john@x.com>"
            << "";
        // The output text is the input text: the quotes around names with ";" and the
        // backslash-escaped quotes both survive unchanged.
        QTest::newRow("names with a semicolon, quote or bracket are quoted and escaped")
            << message("a@x.org", "\"Lee; Ann\" <ann@x.org>, \"Big \\\"B\\\" Bob\" <bob@x.org>", "")
            << true << "a@x.org, \"Lee; Ann\" <ann@x.org>, \"Big \\\"B\\\" Bob\" <bob@x.org>"
            << "";
        // "Someone" has no address, so nothing is added, and To ends up empty.
        QTest::newRow("a sender without an address is skipped")
            << message("Someone", "me@home.org", "") << false << ""
            << "";
    }
    void recipients() {
        QFETCH(Record, message);
        QFETCH(bool, replyAll);
        QFETCH(QString, to);
        QFETCH(QString, cc);
        // replyRecipients returns the To and Cc strings as a pair.
        const auto [gotTo, gotCc] = replyRecipients(message, own, replyAll);
        QCOMPARE(gotTo, to);
        QCOMPARE(gotCc, cc);
    }

    // What the reply writes reads back as the same people, quoted names and all.
    void quotedNamesReadBackAsOnePerson() {
        const Record original = message(
            "\"Doe, John\" <john@x.com>",
            "me@home.org, \"Big \\\"B\\\" <Bob>\" <bob@x.org>, \"Lee; Ann\" <ann@x.org>", "");
        // first is the To string. Parsing it back must give exactly three people, the sender and
        // the two other recipients, so no quoted name was split.
        const QList<Person> people = parsePeople(replyRecipients(original, own, true).first);
        QCOMPARE(people.size(), 3);
        QCOMPARE(people[0].name, QStringLiteral("Doe, John"));
        QCOMPARE(people[0].address, QStringLiteral("john@x.com"));
        // The brackets inside the quoted name are part of the name; the address still comes from
        // the brackets after the quotes.
        QCOMPARE(people[1].name, QStringLiteral("Big \"B\" <Bob>"));
        QCOMPARE(people[1].address, QStringLiteral("bob@x.org"));
        QCOMPARE(people[2].name, QStringLiteral("Lee; Ann"));
    }

    // prefix is the marker replySubject puts in front: "Re" for a reply, "Fw" for a forward.
    void subjects_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("expected");
        // Every leading marker goes, whatever its kind or case: "RE: Fwd:  Lunch" becomes "Lunch",
        // then "Re: " is put in front.
        QTest::newRow("chain of markers, reply") << "Re"
                                                 << "RE: Fwd:  Lunch"
                                                 << "Re: Lunch";
        QTest::newRow("chain of markers, forward") << "Fw"
                                                   << "RE: Fwd:  Lunch"
                                                   << "Fw: Lunch";
        // Lower-case "aw:" and "wg:" are stripped the same way.
        QTest::newRow("German markers") << "Re"
                                        << "aw: wg: Termin"
                                        << "Re: Termin";
        // A marker needs its colon, so "Re Lunch" is kept whole and still gets the prefix.
        QTest::newRow("no colon is no marker") << "Re"
                                               << "Re Lunch"
                                               << "Re: Re Lunch";
        // Only markers at the start are stripped; "re:" later in the text stays.
        QTest::newRow("later markers stay") << "Re"
                                            << "Lunch re: menu"
                                            << "Re: Lunch re: menu";
        // Leading spaces, a space before the colon and no space after it are all still read as
        // markers.
        QTest::newRow("spaces around markers") << "Re"
                                               << "  re :fw:Plan"
                                               << "Re: Plan";
        // An empty subject still gets the prefix and its space.
        QTest::newRow("empty subject") << "Re"
                                       << ""
                                       << "Re: ";
    }
    void subjects() {
        QFETCH(QString, prefix);
        QFETCH(QString, subject);
        QFETCH(QString, expected);
        QCOMPARE(replySubject(prefix, subject), expected);
    }

    void quoteOfMailReceivedToday() {
        FakePlatform fakes;
        // The fake clock is set to the same day as the receipt time below, which the expected
        // "Today 09:05" depends on.
        fakes.clock->current = QDateTime(QDate(2026, 3, 4), QTime(18, 0));
        Record original = message("Ann <ann@x.org>", "me@home.org", "");
        original.setText("received_at",
                         QDateTime(QDate(2026, 3, 4), QTime(9, 5)).toUTC().toString(Qt::ISODate));
        // The quote is two empty lines, a rule of 32 underscores, From, Sent, To and Subject
        // lines, an empty line, then the body. The subject is quoted with its markers and double
        // space.
        QCOMPARE(quotedOriginal(original),
                 QStringLiteral("\n\n") + QString(32, u'_') +
                     "\nFrom: Ann <ann@x.org>\nSent: Today 09:05\nTo: me@home.org\n"
                     "Subject: RE: Fwd:  Lunch\n\nSee you at noon.");
        // An empty record gives the same layout with every field empty and no body.
        QCOMPARE(quotedOriginal(Record()), QStringLiteral("\n\n") + QString(32, u'_') +
                                               "\nFrom: \nSent: \nTo: \nSubject: \n\n");
    }

    // kind selects reply, reply all or forward; live marks an original from a server folder.
    void presets_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("joinsConversation");
        // A reply joins the conversation, so its preset gains reply_to_id.
        QTest::newRow("reply") << "reply" << false << "Reply"
                               << "ann@x.org"
                               << ""
                               << "Re: Lunch" << true;
        QTest::newRow("reply all") << "reply_all" << false << "Reply all"
                                   << "ann@x.org, bob@x.org"
                                   << "carl@x.org"
                                   << "Re: Lunch" << true;
        // A forward starts with no recipients and the "Fw" prefix, and does not join the
        // conversation.
        QTest::newRow("forward") << "forward" << false << "Forward"
                                 << ""
                                 << ""
                                 << "Fw: Lunch" << false;
        // The same reply to a live message has the same fields but leaves out reply_to_id.
        QTest::newRow("reply to a server folder's mail") << "reply" << true << "Reply"
                                                         << "ann@x.org"
                                                         << ""
                                                         << "Re: Lunch" << false;
    }
    void presets() {
        QFETCH(QString, kind);
        QFETCH(bool, live);
        QFETCH(QString, title);
        QFETCH(QString, to);
        QFETCH(QString, cc);
        QFETCH(QString, subject);
        QFETCH(bool, joinsConversation);
        FakePlatform fakes;
        MailStore store;
        store.email = QStringLiteral("me@account.net");
        store.boxes = {recordOf(R"({"id": 2, "address": "Me@Home.org"})")};
        Record original =
            message("ann@x.org", "me@account.net, bob@x.org, me@home.org", "carl@x.org");
        if (live)
            original.setBool("live", true);
        const Record preset = responsePreset(store, original, kind);
        // keys() is compared as an ordered list, so reply_to_id must sit between cc and subject,
        // and only when the preset joins the conversation.
        QStringList keys{"title", "mailbox_id", "recipient", "cc"};
        if (joinsConversation)
            keys << "reply_to_id";
        keys << "subject"
             << "body";
        QCOMPARE(preset.keys(), keys);
        QCOMPARE(preset.text("title"), title);
        QCOMPARE(preset.integer("mailbox_id"), std::optional<qint64>(2));
        QCOMPARE(preset.text("recipient"), to);
        QCOMPARE(preset.text("cc"), cc);
        QCOMPARE(preset.text("subject"), subject);
        // Absent reply_to_id reads as nullopt; present, it is the original's id 41.
        QCOMPARE(preset.integer("reply_to_id"),
                 joinsConversation ? std::optional<qint64>(41) : std::nullopt);
        // Every kind's body is the quote of the same original.
        QCOMPARE(preset.text("body"), quotedOriginal(original));
    }
};

QTEST_GUILESS_MAIN(TestReplyPreset)
#include "test_reply_preset.moc"
