/*
 * Unit-tests the home screen's helpers mostly without a home window: layout and list width by
 * window width, avatar initials and colours, mailbox colours, the texts and hover actions of a
 * message row, single-key bindings and tap classification. Most tests are data-driven: a _data
 * slot fills Qt Test rows that the matching slot fetches by column name. The local message()
 * builder makes records from key and JSON value pairs, so each row sets only the fields its case
 * depends on. Only singleKeys builds widgets, because key handling depends on real focus.
 */
#include "client/home/ui/home_layout.h"
#include "client/home/ui/keyboard.h"
#include "client/home/ui/mail_home.h"
#include "client/home/ui/message_row_delegate.h"
#include "client/home/ui/message_row_text.h"
#include "client/store/sync.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/avatar.h"
#include "tests/home/layout_widths.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tarnwick;

// Registers Record with the meta-type system so it can be a QTest data column in
// hoverActionsDependOnTheMessage_data.
Q_DECLARE_METATYPE(tarnwick::Record)

namespace {

// Fields left out stay absent, which lets rows exercise the fallbacks that rowName, rowSubject and
// hoverActions use for missing values.
Record message(std::initializer_list<std::pair<const char*, QJsonValue>> values) {
    Record record;
    for (const auto& [key, value] : values)
        record.set(key, value);
    return record;
}

} // namespace

class TestHomeMarks : public QObject {
    Q_OBJECT
private slots:
    void layoutFollowsWidth_data() {
        testing::addLayoutWidthRows(320); // the rule's width; the window shows the list full width
    }
    void layoutFollowsWidth() {
        QFETCH(int, width);
        QFETCH(HomeLayout, layout);
        QFETCH(int, listWidth);
        QCOMPARE(homeLayoutFor(width), layout);
        // The expected widths agree with 30% of the window held between 320 and 400: 1000 gives
        // 300, raised to 320; 1079 gives 323.7, cut to 323; 1500 gives 450, lowered to 400.
        QCOMPARE(listWidthFor(width), listWidth);
    }

    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        // A hyphenated word counts as one word, so "Jean-Luc" gives only J.
        QTest::newRow("two words") << "Jean-Luc Picard"
                                   << ""
                                   << "JP";
        QTest::newRow("spaces around") << "  ann  "
                                       << ""
                                       << "A";
        // Punctuation around a word is skipped to reach its first letter.
        QTest::newRow("punctuation only") << "(O'Brien)"
                                          << ""
                                          << "O";
        // With an empty name the initial comes from the address.
        QTest::newRow("address") << ""
                                 << "zed@x.org"
                                 << "Z";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "?";
        // A word made only of symbols gives no initial.
        QTest::newRow("symbol words dropped") << "-- Ann"
                                              << ""
                                              << "A";
        QTest::newRow("no-break space between words") << QString::fromUtf8("Ann\u00A0Lee") << ""
                                                      << "AL";
        // Initials are upper-cased, accented letters included.
        QTest::newRow("non-latin") << "ólafur ärni"
                                   << ""
                                   << "ÓÄ";
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(tarnwick::initials(name, address), expected);
    }

    void stableHashAndColours() {
        // Both cases give the same value, so the hash ignores letter case.
        QCOMPARE(internal::stableHash(QStringLiteral("abc")), 96354);
        QCOMPARE(internal::stableHash(QStringLiteral("ABC")), 96354);
        // Long texts stay within 31 bits.
        QVERIFY(internal::stableHash(QString(500, u'z')) >= 0);
        setCurrentPalette(Brightness::light);
        // 96354 = 8 × 12044 + 2, so "abc" lands in slot 2 of eight.
        const int slot = internal::stableHash(QStringLiteral("abc")) % 8; // 2
        QCOMPARE(slot, 2);
        AvatarColorPair light = avatarColors(QStringLiteral("abc"));
        QCOMPARE(light.background, QColor::fromRgba(0xFFFBE3D3));
        QCOMPARE(light.foreground, QColor::fromRgba(0xFF9A4210));
        setCurrentPalette(Brightness::dark);
        AvatarColorPair dark = avatarColors(QStringLiteral("abc"));
        QCOMPARE(dark.foreground, QColor::fromRgba(0xFFFBE3D3));
        // In the dark palette the foreground is the light palette's background, and the
        // background's red is the light foreground's red scaled by 0.65: 0x9A is 154, and 154 ×
        // 0.65 = 100.1 rounds to 100.
        QCOMPARE(dark.background.red(), qRound(0x9A * 0.65));
        // The palette is global state, so the light one is put back before other tests run.
        setCurrentPalette(Brightness::light);
    }

    void mailboxColoursFollowTheMailboxOrder() {
        RecordList boxes;
        for (int i = 0; i < 9; ++i)
            boxes.push_back(message({{"address", QStringLiteral("box%1@x.org").arg(i)}}));
        // registerAccounts assigns colours by each mailbox's position in the list.
        registerAccounts(boxes);
        QCOMPARE(accountColor("box0@x.org"), QColor::fromRgba(0xFF0B6E75));
        // Address lookup ignores case, so BOX1 finds box1.
        QCOMPARE(accountColor("BOX1@x.org"), QColor::fromRgba(0xFF6B4FBB));
        // Nine boxes over a cycle of eight colours: the ninth, box8, repeats box0's colour.
        QCOMPARE(accountColor("box8@x.org"), accountColor("box0@x.org"));
        std::swap(boxes[0], boxes[1]);
        registerAccounts(boxes);
        // After the swap box1 is first and takes the colour box0 had, so colours follow order, not
        // address.
        QCOMPARE(accountColor("box1@x.org"), QColor::fromRgba(0xFF0B6E75));
        // Unknown addresses fall back to their hash.
        QCOMPARE(accountColor("abc"), QColor::fromRgba(0xFFC05717));
    }

    void rowTexts() {
        Record sent = message({{"folder", "sent"},
                               {"recipients", "Ann <ann@x.org>, bob@y.org"},
                               {"subject", "  Plans  "},
                               {"preview", "line one\n\n  line\ttwo "}});
        // A sent message is named by its recipients after "To: ", each by display name when
        // present and by address otherwise.
        QCOMPARE(rowName(sent), QStringLiteral("To: Ann, bob@y.org"));
        // For a sent message the row's person is its first recipient.
        QCOMPARE(rowPerson(sent).name, QStringLiteral("Ann"));
        QCOMPARE(rowSubject(sent), QStringLiteral("Plans"));
        // Line breaks, tabs and runs of spaces collapse to single spaces and the ends are trimmed.
        QCOMPARE(rowPreview(sent), QStringLiteral("line one line two"));
        // A record with only a blank subject exercises every fallback text at once.
        Record unknown = message({{"subject", " "}});
        QCOMPARE(rowName(unknown), QStringLiteral("(Unknown sender)"));
        QCOMPARE(rowSubject(unknown), QStringLiteral("(No subject)"));
        QCOMPARE(rowPreview(unknown), QStringLiteral("No preview available"));
        QCOMPARE(tarnwick::initials(rowPerson(unknown).name, rowPerson(unknown).address), "?");
        QCOMPARE(rowName(message({{"folder", "sent"}})), QStringLiteral("To: (no recipients)"));
        QCOMPARE(localPart("ann.lee@x.org"), QStringLiteral("ann.lee"));
    }

    void hoverActionsDependOnTheMessage_data() {
        QTest::addColumn<Record>("row");
        QTest::addColumn<QStringList>("tooltips");
        // An ordinary inbox message gets all four actions; the read and flag labels follow its
        // current state.
        QTest::newRow("unread inbox") << message({{"is_read", false}})
                                      << QStringList{"Archive", "Delete", "Mark as read", "Flag"};
        QTest::newRow("flagged read")
            << message({{"is_read", true}, {"flagged", true}})
            << QStringList{"Archive", "Delete", "Mark as unread", "Clear flag"};
        // A live message loses Archive.
        QTest::newRow("live") << message({{"live", true}})
                              << QStringList{"Delete", "Mark as unread", "Flag"};
        // A sent message offers neither Archive nor Delete.
        QTest::newRow("sent") << message({{"folder", "sent"}})
                              << QStringList{"Mark as unread", "Flag"};
    }
    void hoverActionsDependOnTheMessage() {
        QFETCH(Record, row);
        QFETCH(QStringList, tooltips);
        QStringList got;
        for (const HoverAction& action : hoverActions(row))
            got << action.tooltip;
        QCOMPARE(got, tooltips);
    }

    void singleKeys_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("inTextField");
        QTest::addColumn<bool>("handled");
        // A bound key pressed with no modifier and focus outside a text field runs its action
        // once.
        QTest::newRow("E") << int(QEvent::KeyPress) << int(Qt::Key_E) << 0 << false << true;
        QTest::newRow("release") << int(QEvent::KeyRelease) << int(Qt::Key_E) << 0 << false
                                 << false;
        QTest::newRow("unbound") << int(QEvent::KeyPress) << int(Qt::Key_Q) << 0 << false << false;
        // Delete is bound, yet with Shift it is not handled; Control likewise turns E off below.
        QTest::newRow("shift+delete") << int(QEvent::KeyPress) << int(Qt::Key_Delete)
                                      << int(Qt::ShiftModifier) << false << false;
        QTest::newRow("control+E") << int(QEvent::KeyPress) << int(Qt::Key_E)
                                   << int(Qt::ControlModifier) << false << false;
        // With focus in the line edit the key belongs to typing and is left alone.
        QTest::newRow("typing") << int(QEvent::KeyPress) << int(Qt::Key_E) << 0 << true << false;
    }
    void singleKeys() {
        QFETCH(int, type);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, inTextField);
        QFETCH(bool, handled);
        QWidget window;
        auto* field = new QLineEdit(&window);
        auto* button = new QPushButton(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        (inTextField ? static_cast<QWidget*>(field) : button)->setFocus();
        // Focus arrives asynchronously after activation, so wait for it before checking
        // typingInTextField.
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(typingInTextField(), inTextField);
        int ran = 0;
        KeyBindings bindings{{Qt::Key_E, [&] { ++ran; }}, {Qt::Key_Delete, [&] { ++ran; }}};
        QKeyEvent event(QEvent::Type(type), key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(messageKey(&event, bindings), handled);
        // ran counts fired actions; a handled key runs exactly one, an unhandled key none.
        QCOMPARE(ran, handled ? 1 : 0);
    }

    void doubleClickNeedsTheSameRowWithin400ms() {
        std::optional<LastTap> last;
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'000'000, Qt::UTC);
        // The first tap on a row opens it and is remembered in last.
        QCOMPARE(classifyTap(last, 1, start), TapKind::Open);
        // 399 ms on the same row is within the limit, so this is a double click, and last is
        // cleared.
        QCOMPARE(classifyTap(last, 1, start.addMSecs(399)), TapKind::DoubleClick);
        QVERIFY(!last); // a third tap starts over
        QCOMPARE(classifyTap(last, 1, start.addMSecs(500)), TapKind::Open);
        // Measured from the tap at 500, this is one past the 400 ms limit, so it opens again.
        QCOMPARE(classifyTap(last, 1, start.addMSecs(901)), TapKind::Open); // 401 ms
        // Only 49 ms after the previous tap, but on row 2, so still a single open.
        QCOMPARE(classifyTap(last, 2, start.addMSecs(950)), TapKind::Open); // another row
    }
};

// Creates the application object that the widget-based key test needs.
QTEST_MAIN(TestHomeMarks)
#include "test_home_marks.moc"
