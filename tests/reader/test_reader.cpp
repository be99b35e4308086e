// The reader pane: which controls each kind of message gets, the empty state, the header's
// people and their menu, the restricted-mailbox notice, the conversation box and opening an
// attachment.
#include "client/attachments/attachments.h"
#include "client/attachments/ui/attachment_bar.h"
#include "client/home/ui/message_row_text.h"
#include "client/reader/ui/conversation_box.h"
#include "client/reader/ui/message_body.h"
#include "client/reader/ui/message_header.h"
#include "client/reader/ui/reader.h"
#include "client/store/combined_views.h"
#include "client/theme/palette.h"
#include "client/widgets/tool_button.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Flattens a toolbar plan into the strings the data tables use. Each divider becomes "|" and every
// other entry gives its label, in order, so a whole toolbar compares as one QStringList.
QStringList labelsOf(const QList<ToolEntry>& entries) {
    QStringList labels;
    for (const ToolEntry& entry : entries)
        labels << (entry.kind == ToolEntry::Kind::Divider ? QStringLiteral("|") : entry.label);
    return labels;
}

// Looks for a QLabel anywhere under root whose text matches exactly and that would be visible if
// root were shown. isVisibleTo rather than isVisible lets tests check readers that are never put
// on screen, while labels hidden inside the tree still count as not shown.
bool showsText(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(root))
            return true;
    }
    return false;
}

// Puts the store inside a combined view by making its live folder a record whose id is that view's
// marker. Nothing else about the view is loaded; the toolbar planner only needs this id.
void openView(MailStore& store, CombinedView combined) {
    Record view;
    view.setText("id", markerOf(combined));
    store.liveFolder = view;
}

} // namespace

class TestReader : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the message kind, the reader width in pixels, whether the reader is its own
    // window, the expected toolbar (with "|" for dividers) and the expected "More" menu. At narrow
    // widths the less used buttons move into the menu. The narrow combined-Archive row expects no
    // "More" entry and an empty menu.
    void toolbar_data() {
        QTest::addColumn<QString>("kind"); // inbox, sent, live-junk, live-trash, archive-view
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("inWindow");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("more");
        const QStringList second{"Mark as read", "Flag"};
        // This is the only row at or above 1280 pixels, so it is the only one where toolbar()
        // expects labels beside the icons.
        QTest::newRow("inbox, wide")
            << "inbox" << 1300 << false
            << QStringList{"Delete", "Archive",   "Move",    "Snooze", "Make a rule",  "|",
                           "Reply",  "Reply all", "Forward", "|",      "Mark as read", "Flag"}
            << QStringList{};
        QTest::newRow("inbox, narrow")
            << "inbox" << 600 << false
            << QStringList{"Delete", "Archive", "|", "Reply", "Forward", "More"}
            << QStringList{"Move", "Snooze", "Make a rule", "Reply all", "Mark as read", "Flag"};
        // In a message window at 900 pixels, Move, Snooze and Make a rule are absent rather than
        // moved to "More", and no overflow menu appears.
        QTest::newRow("inbox, message window")
            << "inbox" << 900 << true
            << QStringList{"Delete", "Archive",      "|",   "Reply", "Reply all", "Forward",
                           "|",      "Mark as read", "Flag"}
            << QStringList{};
        // Only the inbox message is left unread, so this row and every later one expect "Mark as
        // unread". Sent mail gets no Delete or Archive.
        QTest::newRow("sent") << "sent" << 900 << false
                              << QStringList{"Reply", "Reply all",      "Forward",
                                             "|",     "Mark as unread", "Flag"}
                              << QStringList{};
        QTest::newRow("sent, narrow")
            << "sent" << 600 << false << QStringList{"Reply", "Forward", "More"}
            << QStringList{"Reply all", "Mark as unread", "Flag"};
        QTest::newRow("combined Junk")
            << "live-junk" << 900 << false
            << QStringList{"Not junk", "Delete",         "|",   "Reply", "Reply all", "Forward",
                           "|",        "Mark as unread", "Flag"}
            << QStringList{};
        QTest::newRow("combined Trash")
            << "live-trash" << 900 << false
            << QStringList{"Move to Inbox", "|", "Reply",          "Reply all",
                           "Forward",       "|", "Mark as unread", "Flag"}
            << QStringList{};
        QTest::newRow("combined Archive, narrow")
            << "archive-view" << 600 << false
            << QStringList{"Move to Inbox", "|", "Reply", "Forward"} << QStringList{};
    }
    // Builds the message from the row's kind. is_read is false only for "inbox". The folder
    // becomes "sent" for sent mail. The live flag is set only for kinds starting with "live", so
    // archive-view changes only the open view. The plan is always made with the Back button
    // hidden.
    void toolbar() {
        QFETCH(QString, kind);
        QFETCH(int, width);
        QFETCH(bool, inWindow);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, more);
        StoreFixture f;
        Record message = inboxOf({1})[0];
        message.setBool("is_read", kind != u"inbox");
        if (kind == u"sent")
            message.setText("folder", QStringLiteral("sent"));
        if (kind.startsWith(u"live"))
            message.setBool("live", true);
        if (kind == u"live-junk")
            openView(f.store, CombinedView::Junk);
        if (kind == u"live-trash")
            openView(f.store, CombinedView::Trash);
        if (kind == u"archive-view")
            openView(f.store, CombinedView::Archive);
        // widthClassOf turns the pixel width into the class the planner uses: 600 gives the narrow
        // layouts with "More", 900 and 1300 the full ones.
        ToolbarPlan plan =
            planToolbar(f.store, message, widthClassOf(width),
                        inWindow ? ReaderPlace::Window : ReaderPlace::Pane, BackButton::Hidden);
        QCOMPARE(labelsOf(plan.entries), buttons);
        QCOMPARE(labelsOf(plan.moreMenu), more);
        // Labels follow the same 1280-pixel threshold: true only for the 1300 row, false for 900
        // and 600.
        QCOMPARE(plan.showLabels, width >= 1280);
    }

    // A flagged message with a snooze time far ahead must get the opposite actions, "Unsnooze" and
    // "Clear flag". BackButton::Shown must put "Back" first. The final entry is the flag control,
    // which carries the flag colour and the ClearFlag state.
    void stateButtonsFollowTheMessage() {
        StoreFixture f;
        Record message = inboxOf({1})[0];
        message.setBool("flagged", true);
        message.setText("snoozed_until", QStringLiteral("2999-01-01T00:00:00Z"));
        ToolbarPlan plan =
            planToolbar(f.store, message, WidthClass::Medium, ReaderPlace::Pane, BackButton::Shown);
        QStringList labels = labelsOf(plan.entries);
        QCOMPARE(labels.first(), QStringLiteral("Back"));
        QVERIFY(labels.contains("Unsnooze") && labels.contains("Clear flag"));
        QVERIFY(plan.entries.last().flagColour);
        QCOMPARE(plan.entries.last().state, StateAction::ClearFlag);
    }

    // A notification that changes nothing keeps every widget, the body's scroll position and
    // its selection; a flag or read change redraws only the toolbar's controls, in place.
    void updatesInPlace() {
        StoreFixture f;
        f.store.messages = inboxOf({1});
        Record message = f.store.messages[0];
        // Three hundred lines make the body tall enough to scroll at a height of 500. Edits
        // through message are expected to show in the reader, so this Record refers to the store's
        // message rather than holding a separate copy.
        message.setText("body", QStringLiteral("A line of the message.\n").repeated(300));
        f.store.selectedId = 1;
        Reader reader(f.store, nullptr);
        reader.resize(900, 500);
        reader.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reader));
        auto* body = reader.findChild<MessageBody*>();
        QVERIFY(body);
        QScrollBar* scroll = body->verticalScrollBar();
        // Layout of the body happens after the window is exposed, so the test retries until the
        // scroll range exceeds 200.
        QTRY_VERIFY(scroll->maximum() > 200);
        QTextCursor cursor = body->textCursor();
        // Selects characters 30 to 60 so that later updates can be shown to keep the exact same
        // selection.
        cursor.setPosition(30);
        cursor.setPosition(60, QTextCursor::KeepAnchor);
        body->setTextCursor(cursor);
        const QString selected = body->textCursor().selectedText();
        scroll->setValue(scroll->maximum() / 2);
        const int position = scroll->value();
        QVERIFY(!selected.isEmpty());
        // Flushes pending deleteLater calls. Without it, a widget scheduled for deletion would
        // still be listed by findChildren, and a rebuild could pass the widget-list comparison
        // unnoticed.
        auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
        settle();
        // Snapshot of every descendant. After a notification that changes nothing, the same
        // pointers must come back in the same order.
        const QList<QWidget*> before = reader.findChildren<QWidget*>();

        f.store.changed();
        settle();
        QCOMPARE(reader.findChildren<QWidget*>(), before);
        QCOMPARE(scroll->value(), position);
        QCOMPARE(body->textCursor().selectedText(), selected);

        // Buttons are found by accessible name because at 900 pixels the toolbar is planned
        // without labels, so the visible text cannot identify them.
        auto buttonNamed = [&reader](const QString& name) {
            for (ToolButton* button : reader.findChildren<ToolButton*>()) {
                if (button->accessibleName() == name)
                    return button;
            }
            return static_cast<ToolButton*>(nullptr);
        };
        // Keeps the toolbar container so the test can prove that the replacement button lands in
        // the same widget rather than in a rebuilt toolbar.
        QWidget* toolbar = buttonNamed("Flag")->parentWidget();
        auto* header = reader.findChild<MessageHeader*>();
        message.setBool("flagged", true);
        f.store.changed();
        settle();
        QVERIFY(buttonNamed("Clear flag") && !buttonNamed("Flag"));
        QCOMPARE(buttonNamed("Clear flag")->parentWidget(), toolbar);
        message.setBool("is_read", false);
        f.store.changed();
        settle();
        QVERIFY(buttonNamed("Mark as read") && !buttonNamed("Mark as unread"));
        QCOMPARE(buttonNamed("Mark as read")->parentWidget(), toolbar);
        // Header and body must still be the single instances found before, not new ones of the
        // same type.
        QCOMPARE(reader.findChildren<MessageHeader*>(), QList<MessageHeader*>{header});
        QCOMPARE(reader.findChildren<MessageBody*>(), QList<MessageBody*>{body});
        QCOMPARE(scroll->value(), position);
        QCOMPARE(body->textCursor().selectedText(), selected);
    }

    // While a message is still selected, switching the store's folder to Drafts and notifying must
    // bring up the empty state with both of its texts. Before the switch the placeholder must not
    // be shown.
    void emptyStateInDrafts() {
        StoreFixture f;
        f.store.messages = inboxOf({1});
        f.store.selectedId = 1;
        Reader reader(f.store, nullptr);
        QVERIFY(!showsText(&reader, QStringLiteral("Select an item to read")));
        f.store.folder = ViewKind::Drafts;
        f.store.changed();
        QVERIFY(showsText(&reader, QStringLiteral("Select an item to read")));
        QVERIFY(showsText(&reader, QStringLiteral("Nothing is selected")));
    }

    // Expects recipients and cc in first-seen order, with these removed: the sender, which is an
    // own address; an upper-case repeat of an earlier recipient; an entry with only a name and no
    // address; a cc address already listed among recipients; and an own address written in
    // capitals. Comparison is therefore case-insensitive against the lower-cased own set.
    void people() {
        Record message = recordOf(
            "{\"sender\":\"Me <me@home.org>\",\"recipients\":\"Ann <ann@x.org>, bob@y.org, Bob "
            "<BOB@y.org>, Just A Name\",\"cc\":\"ann@x.org, Other <other@z.org>, Work "
            "<WORK@o.org>\"}");
        QSet<QString> own{"me@home.org", "work@o.org"};
        QStringList addresses;
        for (const Person& person : MessageHeader::otherPeople(message, own))
            addresses << person.address;
        QCOMPARE(addresses, (QStringList{"ann@x.org", "bob@y.org", "other@z.org"}));
    }

    // With a find hook, each person first gets an "All mail with" entry, then every person gets
    // "New mail to", then "Copy". Titles use the display name when there is one and the bare
    // address otherwise. The sender comes before the recipient.
    void personMenu_data() {
        QTest::addColumn<bool>("canFind");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("main window")
            << true
            << QStringList{"All mail with Ann",   "All mail with b@y.org", "New mail to Ann",
                           "New mail to b@y.org", "Copy a@x.org",          "Copy b@y.org"};
        QTest::newRow("message window") << false
                                        << QStringList{"New mail to Ann", "New mail to b@y.org",
                                                       "Copy a@x.org", "Copy b@y.org"};
    }
    // Only the presence of hooks.findMailWith decides whether the "All mail with" entries appear;
    // the hook's body is never called here. When a title shows the display name, the entry's
    // subtitle carries the address.
    void personMenu() {
        QFETCH(bool, canFind);
        QFETCH(QStringList, titles);
        Record message = recordOf("{\"sender\":\"Ann <a@x.org>\",\"recipients\":\"b@y.org\"}");
        MessageHeader::Hooks hooks;
        if (canFind)
            hooks.findMailWith = [](const QString&) {};
        MessageHeader header(message, {}, hooks, HeaderLayout::TimeBeside, nullptr);
        QStringList shown;
        for (const auto& entry : header.menuEntries())
            shown << entry.title;
        QCOMPARE(shown, titles);
        if (canFind)
            QCOMPARE(header.menuEntries()[0].subtitle, QStringLiteral("a@x.org"));
    }

    // ownAddresses must lower-case both the account address and each mailbox's address. An empty
    // sender is shown as "(Unknown sender)". Since the only other person is an own address, the
    // menu has no entries.
    void unknownSenderAndOwnAddresses() {
        StoreFixture f;
        f.store.email = QStringLiteral("Me@Home.org");
        f.store.boxes = {recordOf("{\"id\":1,\"address\":\"Work@o.org\"}")};
        QCOMPARE(ownAddresses(f.store), (QSet<QString>{"me@home.org", "work@o.org"}));
        Record message = recordOf("{\"sender\":\"\",\"recipients\":\"work@o.org\"}");
        MessageHeader header(message, ownAddresses(f.store), {}, HeaderLayout::TimeBelow, nullptr);
        QVERIFY(header.findChild<QLabel*>() != nullptr);
        bool unknown = false;
        for (QLabel* label : header.findChildren<QLabel*>())
            unknown = unknown || label->text() == QStringLiteral("(Unknown sender)");
        QVERIFY(unknown);
        QVERIFY(header.menuEntries().isEmpty()); // only own addresses: no menu
    }

    // Only an explicit can_modify of false shows the notice. A missing key is treated the same as
    // true.
    void restrictedMailboxNotice_data() {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<bool>("shown");
        QTest::newRow("explicit false")
            << QByteArray("{\"id\":1,\"address\":\"a@b.c\",\"can_modify\":false}") << true;
        QTest::newRow("true") << QByteArray("{\"id\":1,\"address\":\"a@b.c\",\"can_modify\":true}")
                              << false;
        QTest::newRow("absent") << QByteArray("{\"id\":1,\"address\":\"a@b.c\"}") << false;
    }
    // Hooks are installed after construction, so the notice must already be present from the
    // constructor. Clicking the visible "Allow" button must send exactly one action, whose name is
    // "reconnect". Rows without the notice stop after the visibility check.
    void restrictedMailboxNotice() {
        QFETCH(QByteArray, box);
        QFETCH(bool, shown);
        StoreFixture f;
        f.store.boxes = {*Record::parse(box)};
        f.store.messages = inboxOf({1});
        f.store.selectedId = 1;
        Reader reader(f.store, nullptr);
        QStringList actions;
        ReaderHooks hooks;
        hooks.onAction = [&actions](MessageAction action) { actions << nameOf(action); };
        reader.setHooks(hooks);
        QString text = QStringLiteral("Archive, delete and read status don't reach a@b.c yet.");
        QCOMPARE(showsText(&reader, text), shown);
        if (!shown)
            return;
        for (QPushButton* button : reader.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Allow") && button->isVisibleTo(&reader))
                button->click();
        }
        QCOMPARE(actions, QStringList{"reconnect"});
    }

    // Opening the person menu at a point must create a QMenu under the reader whose last action
    // copies the sender's address. Triggering it must write the bare address to the fake clipboard
    // and report one notice through the showNotice hook.
    void copyAddress() {
        StoreFixture f;
        f.store.messages = inboxOf({1});
        f.store.messages[0].setText("sender", QStringLiteral("Ann <a@x.org>"));
        f.store.selectedId = 1;
        Reader reader(f.store, nullptr);
        QStringList notices;
        ReaderHooks hooks;
        hooks.showNotice = [&notices](const Notice& notice) { notices << notice.text; };
        reader.setHooks(hooks);
        auto* header = reader.findChild<MessageHeader*>();
        QVERIFY(header);
        header->personMenu(QPoint(10, 10));
        auto* menu = reader.findChild<QMenu*>();
        QVERIFY(menu);
        QAction* copy = menu->actions().last();
        QCOMPARE(copy->text(), QStringLiteral("Copy a@x.org"));
        copy->trigger();
        QCOMPARE(f.fakes.clipboard->text, QStringLiteral("a@x.org"));
        QCOMPARE(notices, QStringList{"Copied a@x.org"});
    }

    // All five messages share thread "t". The count leaves out the message being shown, so folding
    // from the first message gives "4 more" and a "Show all 4" button whose click runs the expand
    // callback. The expanded box has no button.
    void conversationBox() {
        StoreFixture f;
        f.store.messages = inboxOf({1, 2, 3, 4, 5});
        for (Record& message : f.store.messages)
            message.setText("thread", QStringLiteral("t"));
        bool expanded = false;
        Conversation folded(
            f.store, f.store.messages[0], Folding::Folded, [&expanded] { expanded = true; },
            nullptr);
        QVERIFY(showsText(&folded, QStringLiteral("4 more messages in this conversation")));
        QPushButton* showAll = folded.findChild<QPushButton*>();
        QVERIFY(showAll);
        QCOMPARE(showAll->text(), QStringLiteral("Show all 4"));
        showAll->click();
        QVERIFY(expanded);
        Conversation all(f.store, f.store.messages[0], Folding::Expanded, {}, nullptr);
        QVERIFY(!all.findChild<QPushButton*>());
        all.resize(600, all.sizeHint().height());
        all.show();
        QVERIFY(QTest::qWaitForWindowExposed(&all));
        // Any direct child with exactly four labels is treated as a message row. Other children,
        // such as layout helpers, are skipped.
        for (QWidget* row : all.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            QList<QLabel*> cells = row->findChildren<QLabel*>(); // icon, who, snippet, time
            if (cells.size() != 4)
                continue;
            for (int i = 1; i < cells.size(); ++i) // side by side, never over one another
                QVERIFY(cells[i - 1]->geometry().right() < cells[i]->geometry().left());
        }
        f.store.messages.pop_back(); // a thread of four lists all three others, no button
        Conversation four(f.store, f.store.messages[0], Folding::Folded, {}, nullptr);
        QVERIFY(!four.findChild<QPushButton*>());
        QVERIFY(showsText(&four, QStringLiteral("3 more messages in this conversation")));
    }

    // A sent message's row names the reader as "You", followed by the first recipient's display
    // name. The snippet trims the ends and collapses every run of spaces and newlines into one
    // space.
    void conversationRowOfSentMail() {
        Record sent =
            recordOf("{\"folder\":\"sent\",\"recipients\":\"Bea Lund <bea@x.org>, c@d.e\"}");
        sent.setText("body", QStringLiteral("  Thanks,\n\n see   you "));
        auto texts = Conversation::rowTexts(sent);
        QCOMPARE(texts.who, QStringLiteral("You → Bea Lund"));
        QCOMPARE(texts.snippet, QStringLiteral("Thanks, see you"));
    }

    // The row and the conversation box show "preview", else "body"; a blank preview is not absent.
    void previewOrBody_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("snippet");
        QTest::newRow("preview") << QByteArray("{\"preview\":\"Short\",\"body\":\"Long\"}")
                                 << "Short"
                                 << "Short";
        QTest::newRow("no preview") << QByteArray("{\"body\":\" Long\\n body \"}") << "Long body"
                                    << "Long body";
        QTest::newRow("null preview")
            << QByteArray("{\"preview\":null,\"body\":\"Long\"}") << "Long"
            << "Long";
        // A blank preview still wins over the body. The message-list row shows its placeholder
        // text, while the conversation snippet becomes empty.
        QTest::newRow("blank preview")
            << QByteArray("{\"preview\":\" \",\"body\":\"Long\"}") << "No preview available"
            << "";
        // Consecutive no-break spaces collapse into one ordinary space in both outputs.
        QTest::newRow("no-break spaces")
            << QByteArray("{\"preview\":\"a\\u00a0\\u00a0b\"}") << "a b"
            << "a b";
    }
    void previewOrBody() {
        QFETCH(QByteArray, json);
        const Record message = recordOf(json.constData());
        QTEST(rowPreview(message), "row");
        QTEST(Conversation::rowTexts(message).snippet, "snippet");
    }

    // With the dark palette, a plain-text body gets a page declaring the dark scheme and is
    // wrapped in the plain-text div, while an HTML body is still declared light. The palette is
    // global state, so the test sets it back to light at the end for the tests that follow.
    void bodyPage() {
        setCurrentPalette(Brightness::dark);
        MessageBody plain(std::nullopt, QStringLiteral("Hi"), nullptr);
        QVERIFY(plain.lastDocument()->contains(QStringLiteral("content=\"dark\"")));
        QString plainBody = QStringLiteral("<div class=\"qz-plain\">Hi</div>");
        QVERIFY(plain.lastDocument()->contains(plainBody));
        QCOMPARE(plain.toPlainText(), QStringLiteral("Hi"));
        MessageBody html(QStringLiteral("<p>Hi</p>"), QStringLiteral("Hi"), nullptr);
        QVERIFY(html.lastDocument()->contains(QStringLiteral("content=\"light\"")));
        setCurrentPalette(Brightness::light);
    }

    // Only the https link is expected to reach the URL opener. The local file and the script URL
    // are refused and produce a "Could not open" notice.
    void openingAnAttachment_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("web link") << "https://files.example/a.pdf" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("program") << "javascript:alert(1)" << false;
    }
    void openingAnAttachment() {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        StoreFixture f;
        Record message = inboxOf({1})[0];
        message.setBool("has_attachments", true);
        Record file;
        file.setText("name", QStringLiteral("a.pdf"));
        file.setText("url", url);
        // The attachment list is served from the record's own JSON text, so the name and URL reach
        // the client unchanged. After loading, the list is found under message id 1 in
        // attachmentLists.
        f.server.reply("GET", "/api/native/messages/1/attachments/",
                       {200, "{\"attachments\":[" + file.toJsonText().toStdString() + "]}"});
        await(Attachments::loadAttachments(f.store, message));
        QStringList notices;
        AttachmentBar bar(
            f.store, message, [&notices](const Notice& notice) { notices << notice.text; },
            nullptr);
        bar.show();
        await(bar.open(f.store.attachmentLists[1].attachments[0]));
        // Uses the fake URL opener, so nothing leaves the test; the opened count is 1 or 0
        // depending on the row.
        QCOMPARE(f.fakes.urls->opened.size(), opens ? 1 : 0);
        QCOMPARE(notices, opens ? QStringList{} : QStringList{"Could not open a.pdf."});
    }

    // After the fake clock moves nine minutes past the first fetch, opening the attachment must
    // request the list a second time. No URL may be opened by the time the open call finishes.
    void staleLinksAreFetchedFirst() {
        StoreFixture f;
        Record message = inboxOf({1})[0];
        message.setBool("has_attachments", true);
        const char* path = "/api/native/messages/1/attachments/";
        f.server.reply("GET", path,
                       {200, "{\"attachments\":[{\"name\":\"a.pdf\",\"url\":\"https://x/a\"}]}"});
        await(Attachments::loadAttachments(f.store, message));
        f.fakes.clock->current = f.fakes.clock->current.addSecs(9 * 60);
        AttachmentBar bar(f.store, message, {}, nullptr);
        await(bar.open(f.store.attachmentLists[1].attachments[0]));
        QVERIFY(f.fakes.urls->opened.isEmpty());
        QCOMPARE(f.server.requestsTo(path).size(), size_t(2));
    }
};

// QTEST_MAIN creates a full application object because these tests build widgets. The moc include
// supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(TestReader)
#include "test_reader.moc"
