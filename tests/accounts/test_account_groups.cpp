// Account groups: the grouping of the sidebar's accounts as a table of modes, filters and
// names; setting a mailbox's group at the bundled service; the "Account groups" dialog as the
// user drives it; and the sidebar's group headings.
#include "client/accounts/account_groups.h"
#include "client/accounts/joining_mailboxes.h"
#include "client/accounts/ui/account_groups_dialog.h"
#include "client/base/json_keys.h"
#include "client/home/ui/nav_item.h"
#include "client/home/ui/sidebar.h"
#include "client/organize/preferences.h"
#include "client/service/errors.h"
#include "client/store/mail_store.h"
#include "tests/accounts/account_screens.h"
#include "tests/actions/service_fixture.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// The fixture is created in initTestCase and deleted in cleanupTestCase, so the tests that use it
// share one store and run in order. For example, the group test leaves the signed-in account
// ungrouped, which the dialog test's "Ungrouped" line expects.
ServiceFixture* shared = nullptr;

// The samples cover the grouping edge cases: no group key, a null group, "work" next to "Work", a
// label containing "GMAIL" on an IMAP box, and a box with no provider, which lands under "Other
// (IMAP)" in provider mode.
RecordList sampleMailboxes() {
    return recordsOf(QJsonArray{
        QJsonObject{{"id", 1}, {"address", "me@tarnwick.test"}, {"provider", "tarnwick"}},
        QJsonObject{
            {"id", 2}, {"address", "lee@gmail.com"}, {"provider", "google"}, {"group", "work"}},
        QJsonObject{{"id", 3},
                    {"address", "pat@example.net"},
                    {"provider", "imap"},
                    {"label", "Home GMAIL"},
                    {"group", "Family"}},
        QJsonObject{{"id", 4},
                    {"address", "kim@outlook.com"},
                    {"provider", "microsoft"},
                    {"group", QJsonValue::Null}},
        QJsonObject{{"id", 5},
                    {"address", "ann@gmail.com"},
                    {"provider", "google"},
                    {"group", "Work Travel"}},
        QJsonObject{{"id", 6}, {"address", "x@y.example"}, {"group", "Work"}},
    });
}

// "name: address, address" for each group, in order.
QStringList shown(const std::vector<AccountGroup>& groups) {
    // A group with no boxes still yields a line "name: ", and the unnamed group of "none" mode
    // starts with ": ".
    QStringList lines;
    for (const AccountGroup& group : groups) {
        QStringList addresses;
        for (const Record& box : group.boxes)
            addresses << box.text("address");
        lines << group.name + ": " + addresses.join(", ");
    }
    return lines;
}

// Returns nullopt when no mailbox has the address; callers dereference the result directly, so the
// address must exist.
std::optional<Record> mailboxOf(const MailStore& store, const QString& address) {
    for (const Record& box : store.boxes) {
        if (box.text(jsonKeys::address) == address)
            return box;
    }
    return std::nullopt;
}

// The body for MailboxApi::addImapMailbox, with the address reused as label and username and SMTP
// without SSL.
QJsonObject imapMailbox(const QString& address) {
    return {{"address", address},
            {"label", address},
            {"username", address},
            {"password", "pw"},
            {"imap_host", "imap.example.net"},
            {"imap_port", 993},
            {"smtp_host", "smtp.example.net"},
            {"smtp_port", 587},
            {"smtp_ssl", false}};
}

// Opens the group choice for the mailbox's row and picks the option of that text.
bool chooseFor(AccountGroupsDialog& dialog, const QString& address, const QString& option) {
    // The row's button is found by its accessible description equal to the address, and the last
    // match wins. Returns false when there is no such row, when the "groupChoice" dialog does not
    // open within qWaitFor's timeout, or when it has no button with that text.
    QAbstractButton* rowButton = nullptr;
    for (auto* button : dialog.findChildren<QPushButton*>()) {
        if (button->accessibleDescription() == address)
            rowButton = button;
    }
    if (!rowButton)
        return false;
    rowButton->click();
    if (!QTest::qWaitFor([] { return openDialog(QStringLiteral("groupChoice")) != nullptr; }))
        return false;
    QAbstractButton* picked = buttonNamed(openDialog(QStringLiteral("groupChoice")), option);
    if (!picked)
        return false;
    picked->click();
    return true;
}

// Collects the text of every push button in the choice dialog, in child order, then rejects the
// dialog so nothing is chosen. An empty list means the dialog never opened.
QStringList optionsFor(AccountGroupsDialog& dialog, const QString& address) {
    for (auto* button : dialog.findChildren<QPushButton*>()) {
        if (button->accessibleDescription() == address)
            button->click();
    }
    QStringList options;
    if (!QTest::qWaitFor([] { return openDialog(QStringLiteral("groupChoice")) != nullptr; }))
        return options;
    QDialog* choice = openDialog(QStringLiteral("groupChoice"));
    for (auto* button : choice->findChildren<QPushButton*>())
        options << button->text();
    choice->reject();
    return options;
}

} // namespace

class TestAccountGroups : public QObject {
    Q_OBJECT

    QList<Notice> m_notices;

private slots:
    // Signing in gives the account's own mailbox, and the two IMAP mailboxes bring the count to
    // three; later tests look these addresses up by name.
    void initTestCase() {
        shared = new ServiceFixture;
        QVERIFY2(shared->signIn(), qPrintable(shared->service.errorOutput()));
        for (const char* address : {"pat@example.net", "lee@example.org"})
            await(MailboxApi::addImapMailbox(*shared->store,
                                             imapMailbox(QString::fromLatin1(address))));
        QCOMPARE(shared->store->boxes.size(), size_t(3));
    }
    void cleanupTestCase() { delete shared; }
    // The dialogs append to m_notices, so each test starts with an empty list.
    void init() { m_notices.clear(); }

    void groupsFollowTheModeAndTheFilter_data() {
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("groups");
        // In "none" mode there is one group with an empty name that holds every box in sample
        // order.
        const QString everyone = ": me@tarnwick.test, lee@gmail.com, pat@example.net, "
                                 "kim@outlook.com, ann@gmail.com, x@y.example";
        QTest::newRow("no groups") << "none"
                                   << "" << QStringList{everyone};
        QTest::newRow("an unknown mode groups nothing") << "by-colour"
                                                        << "" << QStringList{everyone};
        QTest::newRow("no groups, nothing matches: one empty group")
            << "none"
            << "nobody" << QStringList{": "};
        // Provider groups come in a fixed order (Tarnwick, Microsoft, Google, Other), not
        // alphabetically.
        QTest::newRow("by provider, in the fixed order")
            << "provider"
            << ""
            << QStringList{"Tarnwick: me@tarnwick.test", "Microsoft: kim@outlook.com",
                           "Google: lee@gmail.com, ann@gmail.com",
                           "Other (IMAP): pat@example.net, x@y.example"};
        QTest::newRow("by provider, empty groups left out; the filter reads labels too")
            << "provider"
            << "  GMAIL "
            << QStringList{"Google: lee@gmail.com, ann@gmail.com", "Other (IMAP): pat@example.net"};
        // "work" and "Work" stay separate groups and are sorted without regard to case.
        // "Ungrouped" comes last and takes both missing and null groups.
        QTest::newRow("my groups: sorted without regard to case, names kept exactly")
            << "custom"
            << ""
            << QStringList{"Family: pat@example.net", "work: lee@gmail.com", "Work: x@y.example",
                           "Work Travel: ann@gmail.com",
                           "Ungrouped: me@tarnwick.test, kim@outlook.com"};
        QTest::newRow("my groups: the filter reads group names; no empty Ungrouped")
            << "custom"
            << "travel" << QStringList{"Work Travel: ann@gmail.com"};
        // Unlike "none" mode, which keeps one empty unnamed group, custom mode with no match
        // yields no groups at all.
        QTest::newRow("my groups: nothing matches") << "custom"
                                                    << "nobody" << QStringList{};
    }
    void groupsFollowTheModeAndTheFilter() {
        QFETCH(QString, grouping);
        QFETCH(QString, filter);
        QFETCH(QStringList, groups);
        QCOMPARE(shown(groupAccounts(sampleMailboxes(), grouping, filter)), groups);
    }

    // Missing and null groups add no name, and names differing only in case are both listed.
    void theGroupNamesAreDistinctAndSorted() {
        MailStore store;
        store.boxes = sampleMailboxes();
        QCOMPARE(Organizing::accountGroups(store),
                 (QStringList{"Family", "work", "Work", "Work Travel"}));
    }

    // The group changes at once, trimmed; the service's answer is kept. A refusal puts the
    // old group back and reaches the caller.
    void aGroupIsSetAtTheServiceAndUndoneOnFailure() {
        MailStore& store = *shared->store;
        Record box = *mailboxOf(store, ServiceFixture::address);
        QSignalSpy changes(&store, &MailStore::storeChanged);
        // The call is not awaited yet, so the check below sees the group already set and trimmed
        // before the service replies.
        auto setting = Organizing::setAccountGroup(store, box, QStringLiteral("  Team  "));
        QCOMPARE(box.text("group"), QStringLiteral("Team")); // before the service answered
        await(std::move(setting));
        QCOMPARE(box.text("group"), QStringLiteral("Team"));
        // At least two changes are signalled: one for the immediate change and one for the
        // service's answer.
        QVERIFY(changes.size() >= 2);

        // From here on the service answers this mailbox's path with a 500 whose JSON error text is
        // expected as the AccountError message.
        shared->fault(QStringLiteral("mailboxes/%1/").arg(box.integer("id").value_or(0)),
                      {{"status", 500}, {"body", "{\"error\":\"Groups are resting.\"}"}});
        try {
            await(Organizing::setAccountGroup(store, box, QStringLiteral("Other")));
            QFAIL("the refusal did not reach the caller");
        } catch (const AccountError& error) {
            QCOMPARE(error.message(), QStringLiteral("Groups are resting."));
        }
        QCOMPARE(box.text("group"), QStringLiteral("Team"));
        // An empty name clears the group, leaving the signed-in account ungrouped for the tests
        // that follow.
        await(Organizing::setAccountGroup(store, box, QString()));
        QCOMPARE(box.text("group"), QString());
    }

    // Creating a group from the dialog stores it trimmed and switches the sidebar to the
    // user's groups; "No group" is offered only to a grouped mailbox and ungroups it.
    void theDialogCreatesAndClearsGroups() {
        MailStore& store = *shared->store;
        // Starting in provider mode makes the later switch to "custom" observable.
        await(Organizing::savePreferences(store, {{"account_grouping", "provider"}}));
        QWidget home;
        home.show();
        AccountGroupsDialog dialog(
            store, [this](Notice notice) { m_notices << notice; }, &home);
        dialog.open();
        const QString pat = QStringLiteral("pat@example.net");
        QVERIFY(buttonNamed(&dialog, QStringLiteral("Add to group")));
        // An ungrouped mailbox, with no groups existing yet, is offered only "New group…" and not
        // "No group".
        QCOMPARE(optionsFor(dialog, pat), QStringList{QStringLiteral("New group…")});

        QVERIFY(chooseFor(dialog, pat, QStringLiteral("New group…")));
        QTRY_VERIFY(openDialog(QStringLiteral("newGroup")));
        auto* field = openDialog(QStringLiteral("newGroup"))->findChild<QLineEdit*>();
        // The name field accepts at most 60 characters.
        QCOMPARE(field->maxLength(), 60);
        // Spaces are typed around the name to check that it is stored trimmed.
        QTest::keyClicks(field, QStringLiteral("  Work "));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(mailboxOf(store, pat)->text("group"), QStringLiteral("Work"));
        QTRY_COMPARE(Organizing::accountGrouping(store), QStringLiteral("custom"));
        // Reloading the preferences from the service shows the mode was saved there, not only in
        // the store.
        await(Organizing::loadPreferences(store)); // the service keeps it too
        QCOMPARE(Organizing::accountGrouping(store), QStringLiteral("custom"));
        QTRY_VERIFY(buttonNamed(&dialog, QStringLiteral("Work"))); // the dialog follows

        QCOMPARE(optionsFor(dialog, pat), (QStringList{"Work", "New group…", "No group"}));
        QVERIFY(chooseFor(dialog, pat, QStringLiteral("No group")));
        QTRY_COMPARE(mailboxOf(store, pat)->text("group"), QString());
        // The three ungrouped mailboxes are listed in the store's order of boxes.
        QCOMPARE(shown(groupAccounts(store.boxes, groupingMode::custom, {})).last(),
                 QStringLiteral("Ungrouped: ann@example.com, pat@example.net, lee@example.org"));

        // A cancelled or empty new group changes nothing.
        QVERIFY(chooseFor(dialog, pat, QStringLiteral("New group…")));
        QTRY_VERIFY(openDialog(QStringLiteral("newGroup")));
        // A name of spaces only counts as empty, so pressing Create closes the dialog without
        // changing the group.
        QTest::keyClicks(openDialog(QStringLiteral("newGroup"))->findChild<QLineEdit*>(), "   ");
        buttonNamed(openDialog(QStringLiteral("newGroup")), QStringLiteral("Create"))->click();
        QTRY_VERIFY(!openDialog(QStringLiteral("newGroup")));
        QCOMPARE(mailboxOf(store, pat)->text("group"), QString());
        // None of the steps above produced a notice.
        QVERIFY(m_notices.isEmpty());
    }

    void aRefusedChangeShowsTheServicesSentence() {
        MailStore& store = *shared->store;
        const QString lee = QStringLiteral("lee@example.org");
        // Giving lee a group first makes "No group" available in the dialog.
        await(Organizing::setAccountGroup(store, *mailboxOf(store, lee), QStringLiteral("Home")));
        QWidget home;
        home.show();
        AccountGroupsDialog dialog(
            store, [this](Notice notice) { m_notices << notice; }, &home);
        dialog.open();
        shared->fault(
            QStringLiteral("mailboxes/%1/").arg(mailboxOf(store, lee)->integer("id").value_or(0)),
            {{"status", 400}, {"body", "{\"error\":\"That group name is taken.\"}"}});
        QVERIFY(chooseFor(dialog, lee, QStringLiteral("No group")));
        QTRY_COMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices[0].text, QStringLiteral("That group name is taken."));
        QCOMPARE(mailboxOf(store, lee)->text("group"), QStringLiteral("Home"));
    }

    // Beside the "Accounts" heading: the grouping menu, whose modes are saved and whose last
    // entry opens the groups dialog, and the button that adds an account.
    void theAccountsHeadingOffersGroupingAndAdding() {
        StoreFixture fixture;
        // The fake server answers the preferences PATCH that picking a grouping mode sends.
        fixture.server.reply("PATCH", "/api/native/preferences/",
                             {200, "{\"preferences\":{\"account_grouping\":\"provider\"}}"});
        int edits = 0;
        int adds = 0;
        // The third callback counts adds and the fourth counts edits; the test presses the buttons
        // and menu entries that fire them.
        Sidebar sidebar(fixture.store,
                        {[](const View&) {}, [] {}, [&adds] { ++adds; }, [&edits] { ++edits; }});
        sidebar.show();
        QToolButton* grouping = nullptr;
        QToolButton* add = nullptr;
        for (auto* button : sidebar.findChildren<QToolButton*>()) {
            if (button->toolTip() == QStringLiteral("Group accounts"))
                grouping = button;
            if (button->toolTip() == QStringLiteral("Connect another account"))
                add = button;
        }
        QVERIFY(grouping && add);
        add->click();
        QCOMPARE(adds, 1);
        QStringList entries;
        for (QAction* action : grouping->menu()->actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(entries,
                 (QStringList{"No groups", "By provider", "My groups", "-", "Edit my groups…"}));
        // With no saved mode, the first entry, "No groups", is the checked one.
        QVERIFY(grouping->menu()->actions()[0]->isChecked());
        // Index 3 is the separator, so index 4 is "Edit my groups…".
        grouping->menu()->actions()[4]->trigger();
        QCOMPARE(edits, 1);
        grouping->menu()->actions()[1]->trigger();
        // Index 1 is "By provider"; the mode is taken from the PATCH reply.
        QTRY_COMPARE(Organizing::accountGrouping(fixture.store), QStringLiteral("provider"));
    }

    // The sidebar shows a heading per group with its count; a heading folds its mailboxes
    // away, and while the filter holds text every group is open. A screen reader hears
    // whether a heading is expanded, and its press action folds it too.
    void theSidebarFoldsGroups() {
        StoreFixture fixture;
        fixture.store.boxes = sampleMailboxes();
        // The mode is set only in the local store, so no request is made.
        fixture.store.preferences.setText("account_grouping", "custom");
        Sidebar sidebar(fixture.store, {[](const View&) {}, [] {}, [] {}, [] {}});
        sidebar.show();
        auto accountKeys = [&sidebar] {
            QStringList keys;
            for (const QString& key : sidebar.itemKeys()) {
                if (key.startsWith("group:") || key.startsWith("mailbox:"))
                    keys << key;
            }
            return keys;
        };
        // Group headings follow the custom sort, each followed by its mailboxes, with "Ungrouped"
        // last.
        const QStringList all{"group:Family",
                              "mailbox:pat@example.net",
                              "group:work",
                              "mailbox:lee@gmail.com",
                              "group:Work",
                              "mailbox:x@y.example",
                              "group:Work Travel",
                              "mailbox:ann@gmail.com",
                              "group:Ungrouped",
                              "mailbox:me@tarnwick.test",
                              "mailbox:kim@outlook.com"};
        QCOMPARE(accountKeys(), all);
        QCOMPARE(sidebar.item("group:Ungrouped")->entry().count, 2);
        auto heard = [&sidebar](const char* key) {
            return QAccessible::queryAccessibleInterface(sidebar.item(key));
        };
        QVERIFY(heard("group:Ungrouped")->state().expandable);
        QVERIFY(heard("group:Ungrouped")->state().expanded);
        QVERIFY(!heard("mailbox:kim@outlook.com")->state().expandable);

        // Clicking the heading folds its mailboxes away, and its icon turns to a right chevron.
        sidebar.item("group:Ungrouped")->click();
        QTRY_VERIFY(!accountKeys().contains("mailbox:kim@outlook.com"));
        QCOMPARE(sidebar.item("group:Ungrouped")->entry().icon, Icon::ChevronRight);
        QVERIFY(heard("group:Ungrouped")->state().collapsed);
        QVERIFY(!heard("group:Ungrouped")->state().expanded);
        // While the filter holds text, every group is open whatever its fold state; clearing the
        // filter brings the fold back.
        sidebar.accountFilter()->setText(QStringLiteral("outlook"));
        QCOMPARE(accountKeys(), (QStringList{"group:Ungrouped", "mailbox:kim@outlook.com"}));
        sidebar.accountFilter()->clear();
        QVERIFY(!accountKeys().contains("mailbox:kim@outlook.com"));
        // The accessible press action unfolds the heading just as a click would.
        heard("group:Ungrouped")
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(accountKeys().contains("mailbox:kim@outlook.com"));
        QVERIFY(heard("group:Ungrouped")->state().expanded);

        // The store must signal the change and the sidebar be refreshed before the keys are read.
        // With no groups only the six mailbox keys remain.
        fixture.store.preferences.setText("account_grouping", "none");
        fixture.store.changed();
        sidebar.refresh();
        QCOMPARE(accountKeys().size(), 6); // no headings without groups
    }
};

QTEST_MAIN(TestAccountGroups)
#include "test_account_groups.moc"
