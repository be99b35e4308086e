/*
 * Drives the assembled MailHome window against an in-memory MailStore: layout by width, the narrow
 * reader, list keys, the search field, the sidebar's counts and account filter, top-bar colours
 * and accessible names. Each test gets a new store from init, with three unread messages and one
 * mailbox, and builds its window through showHome. cleanup destroys the window before the store it
 * was built on. Tests change store fields directly, then call changed() to notify the window
 * before checking what the widgets show.
 */
#include "client/home/ui/mail_home.h"
#include "client/home/ui/message_list_model.h"
#include "client/home/ui/message_list_pane.h"
#include "client/home/ui/nav_item.h"
#include "client/home/ui/search_field.h"
#include "client/home/ui/sidebar.h"
#include "client/home/ui/top_bar.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/busy_spinner.h"
#include "tests/home/layout_widths.h"
#include "tests/support/fakes.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

using namespace tarnwick;

namespace {

Record message(qint64 id, int minutesAgo) {
    Record record;
    record.setInteger("id", id);
    record.setText("address", "me@x.org");
    record.setText("sender", QStringLiteral("Sender %1 <s%1@x.org>").arg(id));
    record.setText("subject", QStringLiteral("Subject %1").arg(id));
    record.setText("received_at",
                   QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo).toString(Qt::ISODate));
    record.setBool("is_read", false);
    return record;
}

Record mailbox(int number) {
    Record box;
    box.setInteger("id", number);
    box.setText("address", QStringLiteral("box%1@x.org").arg(number));
    return box;
}

// Whether some pixel of the image is within `tolerance` of `colour` in every channel.
bool hasPixelNear(const QImage& image, QColor colour, int tolerance) {
    // Scans every pixel and stops at the first match; an empty image gives false.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) <= tolerance &&
                std::abs(pixel.green() - colour.green()) <= tolerance &&
                std::abs(pixel.blue() - colour.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

QString accessibleName(QWidget* widget) {
    // Goes through QAccessible, so the name is the one assistive technology is given.
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

} // namespace

class TestMailHome : public QObject {
    Q_OBJECT

    // Nothing answers on the default server: requests fail at once and are ignored.
    testing::FakePlatform m_fakes;
    std::unique_ptr<MailStore> m_store;
    std::unique_ptr<MailHome> m_home;

    // Each call replaces any earlier window; the height stays 700 so only the width picks the
    // layout.
    MailHome& showHome(int width) {
        m_home = std::make_unique<MailHome>(*m_store);
        m_home->resize(width, 700);
        m_home->show();
        QApplication::setActiveWindow(m_home.get());
        // Activation is awaited so focus and key tests behave; a failure only warns.
        if (!QTest::qWaitForWindowActive(m_home.get()))
            qWarning("home window not active");
        return *m_home;
    }

    void clickRow(int row) {
        QListView* view = m_home->listPane()->view();
        QRect box = view->visualRect(view->model()->index(row, 0));
        // The click lands 40 pixels left of the row's centre, away from the row's hover buttons.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center() - QPoint(40, 0));
    }

private slots:
    void init() {
        m_store = std::make_unique<MailStore>();
        // Ids fall with age, so the list shows a Today heading at row 0 and then ids 3, 2 and 1.
        m_store->messages = {message(3, 1), message(2, 2), message(1, 3)};
        m_store->boxes = {mailbox(1)};
    }
    void cleanup() {
        // The window goes first because it was built on the store.
        m_home.reset();
        m_store.reset();
    }

    void layoutAndListWidthFollowTheWindow_data() {
        testing::addLayoutWidthRows(719); // narrow: the list is the whole window
    }
    void layoutAndListWidthFollowTheWindow() {
        QFETCH(int, width);
        QFETCH(HomeLayout, layout);
        QFETCH(int, listWidth);
        MailHome& home = showHome(width);
        QCOMPARE(home.layoutKind(), layout);
        // Retried because the list width settles only after layout events.
        QTRY_COMPARE(home.listWidth(), listWidth);
        QCOMPARE(home.sidebar()->isVisible(), layout == HomeLayout::Wide);
        // The search field sits in the top bar, or above the list when narrow.
        QCOMPARE(home.listPane()->isAncestorOf(home.searchField()), layout == HomeLayout::Narrow);
        // The refresh timer runs every 60 000 ms, one minute, in every layout.
        QCOMPARE(home.refreshTimer().interval(), 60000);
    }

    void narrowReaderReplacesTheListWhileTheMessageExists() {
        // 700 is below 720, so this is the narrow layout.
        MailHome& home = showHome(700);
        clickRow(1); // row 0 is the "Today" heading
        QCOMPARE(m_store->selectedId, 3);
        QVERIFY(home.reading());
        // In the narrow layout the reader takes the list's place.
        QVERIFY(!home.listPane()->isVisible());
        // The message goes away elsewhere: the list comes back, still "reading".
        m_store->messages.erase(m_store->messages.begin());
        // The selected message is gone, so the list returns, though reading() stays true.
        m_store->changed();
        QVERIFY(home.listPane()->isVisible());
        QVERIFY(home.reading());
        home.pick(ViewKind::Unread);
        // Picking a view ends reading and switches the store's folder.
        QVERIFY(!home.reading());
        QCOMPARE(m_store->folder, View(ViewKind::Unread));
    }

    void arrowKeysMoveThroughTheView() {
        MailHome& home = showHome(1200);
        QWidget* list = home.listPane()->view();
        list->setFocus();
        // The heading row is skipped, so selection moves only among ids 3, 2 and 1.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(m_store->selectedId, 3); // nothing selected: the first message
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(m_store->selectedId, 3); // stays on the first
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(m_store->selectedId, 1); // stays on the last
        QTest::keyClick(list, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(m_store->selectedId, 1); // modified keys do nothing
    }

    void lettersTypeIntoTheSearchFieldAndControlFFindsIt() {
        MailHome& home = showHome(1200);
        QWidget* list = home.listPane()->view();
        list->setFocus();
        // Control+F moves focus from the list to the search field.
        QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(home.searchField()->hasFocus());
        QTest::keyClicks(home.searchField(), QStringLiteral("e"));
        QCOMPARE(home.searchField()->text(), QStringLiteral("e"));
        QCOMPARE(m_store->messages.size(), size_t(3)); // "e" did not archive anything
        // The store gets the text once typing pauses.
        QCOMPARE(m_store->query, QString());
        // The query is applied only after a pause in typing, so it is still empty right after and
        // set later.
        QTRY_COMPARE(m_store->query, QStringLiteral("e"));
    }

    void sidebarCountsAndAccountFilter() {
        Record snoozed = message(9, 5);
        // Snoozed until a day from now, so it is still snoozed.
        snoozed.setText("snoozed_until",
                        QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate));
        m_store->messages.push_back(snoozed);
        MailHome& home = showHome(1200);
        Sidebar* sidebar = home.sidebar();
        // The snoozed unread message is left out here and from Unread, which both count the other
        // three.
        QCOMPARE(sidebar->item("All inboxes")->entry().count, 3);
        QCOMPARE(sidebar->item("Unread")->entry().count, 3);
        QVERIFY(sidebar->item("Snoozed"));
        QCOMPARE(sidebar->statusText(), QStringLiteral("Up to date · 1 accounts"));
        // With one mailbox the account filter stays hidden.
        QVERIFY(sidebar->accountFilter()->isHidden());

        m_store->messages.pop_back();
        for (int i = 2; i <= 6; ++i)
            m_store->boxes.push_back(mailbox(i));
        // Without snoozed messages the Snoozed item goes away, and six mailboxes make the filter
        // appear.
        m_store->changed();
        QVERIFY(!sidebar->item("Snoozed"));
        QVERIFY(!sidebar->accountFilter()->isHidden());
        // The filter matches addresses ignoring case.
        sidebar->accountFilter()->setText(QStringLiteral("BOX3"));
        QCOMPARE(sidebar->itemKeys().filter("mailbox:"), QStringList{"mailbox:box3@x.org"});
        sidebar->accountFilter()->setText(QStringLiteral("nobody"));
        QVERIFY(sidebar->showsNoMatch());

        sidebar->accountFilter()->clear();
        // Clicking a mailbox item switches the store to that mailbox's inbox and marks the item
        // selected.
        sidebar->item("mailbox:box2@x.org")->click();
        QCOMPARE(m_store->folder, View::mailboxInbox("box2@x.org"));
        QVERIFY(sidebar->item("mailbox:box2@x.org")->entry().selected);
    }

    // A change of counts sets them on the rows there are: the sidebar keeps its row widgets,
    // and a row whose count stayed is not painted again.
    void sidebarCountsChangeInPlace() {
        m_store->messages[1].setText("address", "box1@x.org");
        MailHome& home = showHome(1200);
        Sidebar* sidebar = home.sidebar();
        NavItem* unread = sidebar->item("Unread");
        NavItem* box = sidebar->item("mailbox:box1@x.org");
        QCOMPARE(box->entry().count, 1);
        m_store->messages[1].setBool("is_read", true);
        m_store->changed();
        // The same pointer as before: the row widget was kept and only its count changed.
        QCOMPARE(sidebar->item("Unread"), unread);
        QCOMPARE(unread->entry().count, 2);
        QCOMPARE(sidebar->item("mailbox:box1@x.org"), box);
        QCOMPARE(box->entry().count, 0);
        // At a count of zero the accessible name is just the address.
        QCOMPARE(accessibleName(box), QStringLiteral("box1@x.org"));
        // A new unread arrival brings Unread back to 3 on the same widget.
        m_store->messages.insert(m_store->messages.begin(), message(4, 0));
        m_store->changed();
        QCOMPARE(unread->entry().count, 3);
        QCOMPARE(sidebar->item("Unread"), unread);
    }

    // The account menu's address and the sync spinner are drawn in colours that show.
    void topBarColours() {
        applyTheme(Brightness::light); // the app's style sheet, as the window applies it
        m_store->email = QStringLiteral("me@x.org");
        MailHome& home = showHome(1200);
        QToolButton* account = nullptr;
        // The loop keeps the last button whose accessible name is Account.
        for (QToolButton* button : home.topBar()->findChildren<QToolButton*>())
            account = button->accessibleName() == u"Account" ? button : account;
        QVERIFY(account && account->menu());
        // Popping the menu up lays out its labels so they can be grabbed.
        account->menu()->popup(QPoint(0, 0));
        QLabel* address = nullptr;
        for (QLabel* label : account->menu()->findChildren<QLabel*>())
            address = label->text() == u"me@x.org" ? label : address;
        QVERIFY(address);
        QTRY_VERIFY(address->isVisible());
        // Some pixel of the label must be within 40 per channel of the theme's ink colour.
        QVERIFY(hasPixelNear(address->grab().toImage(), themeColor(ink()), 40));
        account->menu()->close();

        // Marking the store as syncing shows the spinner.
        m_store->syncing = true;
        m_store->changed();
        auto* spinner = home.topBar()->findChild<BusySpinner*>();
        QVERIFY(spinner && spinner->isVisible());
        QImage drawn = home.topBar()->grab(spinner->geometry()).toImage();
        // A pixel within 30 per channel of white must appear in the spinner's area of the top bar.
        QVERIFY(hasPixelNear(drawn, Qt::white, 30));
    }

    void accessibleNames() {
        MailHome& home = showHome(1200);
        QStringList searchButtons;
        for (QToolButton* button : home.searchField()->findChildren<QToolButton*>())
            searchButtons << accessibleName(button);
        QVERIFY2(searchButtons.contains("Search"), qPrintable(searchButtons.join(", ")));
        // No button in the search field may be left without a name.
        QVERIFY(!searchButtons.contains(QString()));
        // The filter holds text while its buttons are checked.
        home.sidebar()->accountFilter()->setText(QStringLiteral("box"));
        QStringList filterButtons;
        for (QToolButton* button : home.sidebar()->accountFilter()->findChildren<QToolButton*>())
            filterButtons << accessibleName(button);
        QVERIFY2(filterButtons.contains("Find account"), qPrintable(filterButtons.join(", ")));
        QVERIFY2(!filterButtons.contains(QString()), qPrintable(filterButtons.join(", ")));
        home.sidebar()->accountFilter()->clear();

        // A second mailbox brings a second expander.
        m_store->boxes.push_back(mailbox(2));
        m_store->changed();
        QStringList expanders;
        for (QToolButton* button : home.sidebar()->findChildren<QToolButton*>()) {
            if (button->toolTip() == u"Show folders")
                expanders << accessibleName(button);
        }
        expanders.sort();
        // Each expander's name carries its mailbox address, so the two can be told apart.
        QCOMPARE(expanders,
                 (QStringList{"Show folders of box1@x.org", "Show folders of box2@x.org"}));

        // The row shown in the reader is selected in the view, for assistive technology too.
        QListView* view = home.listPane()->view();
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(view)->tableInterface();
        QVERIFY(table);
        // Row 0 is the "Today" heading; the click keeps left of the row's hover buttons.
        QRect first = view->visualRect(view->model()->index(1, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.topLeft() + QPoint(30, 20));
        QCOMPARE(m_store->selectedId, 3);
        // The table interface reports row 1 as selected, matching the store's selection.
        QVERIFY(table->cellAt(1, 0)->state().selected);
        QTest::keyClick(view, Qt::Key_Down);
        // Down moves the store's selection and leaves exactly one selected index in the view.
        QCOMPARE(m_store->selectedId, 2);
        QCOMPARE(view->selectionModel()->selectedIndexes(),
                 QModelIndexList{view->model()->index(2, 0)});
        QVERIFY(table->cellAt(2, 0)->state().selected);
        QVERIFY(!table->cellAt(1, 0)->state().selected);
        m_store->changed(); // a notification keeps it
        QCOMPARE(view->selectionModel()->selectedIndexes().size(), 1);
        // Clearing selectedId and notifying clears the view's selection.
        m_store->selectedId.reset();
        m_store->changed();
        QVERIFY(view->selectionModel()->selectedIndexes().isEmpty());
    }
};

QTEST_MAIN(TestMailHome)
#include "test_mail_home.moc"
