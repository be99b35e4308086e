#include "client/home/ui/mail_home.h"
#include "client/home/ui/message_list_model.h"
#include "client/home/ui/message_list_pane.h"
#include "client/home/ui/nav_item.h"
#include "client/home/ui/search_field.h"
#include "client/home/ui/sidebar.h"
#include "client/store/mail_store.h"
#include "tests/home/layout_widths.h"
#include "tests/support/fakes.h"

#include <QApplication>
#include <QLineEdit>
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

} // namespace

class TestMailHome : public QObject {
    Q_OBJECT

    // Nothing answers on the default server: requests fail at once and are ignored.
    testing::FakePlatform m_fakes;
    std::unique_ptr<MailStore> m_store;
    std::unique_ptr<MailHome> m_home;

    MailHome& showHome(int width) {
        m_home = std::make_unique<MailHome>(*m_store);
        m_home->resize(width, 700);
        m_home->show();
        QApplication::setActiveWindow(m_home.get());
        if (!QTest::qWaitForWindowActive(m_home.get()))
            qWarning("home window not active");
        return *m_home;
    }

    void clickRow(int row) {
        QListView* view = m_home->listPane()->view();
        QRect box = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center() - QPoint(40, 0));
    }

private slots:
    void init() {
        m_store = std::make_unique<MailStore>();
        m_store->messages = {message(3, 1), message(2, 2), message(1, 3)};
        m_store->boxes = {mailbox(1)};
    }
    void cleanup() {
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
        QTRY_COMPARE(home.listWidth(), listWidth);
        QCOMPARE(home.sidebar()->isVisible(), layout == HomeLayout::Wide);
        // The search field sits in the top bar, or above the list when narrow.
        QCOMPARE(home.listPane()->isAncestorOf(home.searchField()), layout == HomeLayout::Narrow);
        QCOMPARE(home.refreshTimer().interval(), 60000);
    }

    void narrowReaderReplacesTheListWhileTheMessageExists() {
        MailHome& home = showHome(700);
        clickRow(1); // row 0 is the "Today" heading
        QCOMPARE(m_store->selectedId, 3);
        QVERIFY(home.reading());
        QVERIFY(!home.listPane()->isVisible());
        // The message goes away elsewhere: the list comes back, still "reading".
        m_store->messages.erase(m_store->messages.begin());
        m_store->changed();
        QVERIFY(home.listPane()->isVisible());
        QVERIFY(home.reading());
        home._pick(QStringLiteral("Unread"));
        QVERIFY(!home.reading());
        QCOMPARE(m_store->folder, QStringLiteral("Unread"));
    }

    void arrowKeysMoveThroughTheView() {
        MailHome& home = showHome(1200);
        QWidget* list = home.listPane()->view();
        list->setFocus();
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
        QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(home.searchField()->hasFocus());
        QTest::keyClicks(home.searchField(), QStringLiteral("e"));
        QCOMPARE(home.searchField()->text(), QStringLiteral("e"));
        QCOMPARE(m_store->messages.size(), size_t(3)); // "e" did not archive anything
        // The store gets the text once typing pauses.
        QCOMPARE(m_store->query, QString());
        QTRY_COMPARE(m_store->query, QStringLiteral("e"));
    }

    void sidebarCountsAndAccountFilter() {
        Record snoozed = message(9, 5);
        snoozed.setText("snoozed_until",
                        QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate));
        m_store->messages.push_back(snoozed);
        MailHome& home = showHome(1200);
        Sidebar* sidebar = home.sidebar();
        QCOMPARE(sidebar->item("All inboxes")->entry().count, 3);
        QCOMPARE(sidebar->item("Unread")->entry().count, 3);
        QVERIFY(sidebar->item("Snoozed"));
        QCOMPARE(sidebar->statusText(), QStringLiteral("Up to date · 1 accounts"));
        QVERIFY(sidebar->accountFilter()->isHidden());

        m_store->messages.pop_back();
        for (int i = 2; i <= 6; ++i)
            m_store->boxes.push_back(mailbox(i));
        m_store->changed();
        QVERIFY(!sidebar->item("Snoozed"));
        QVERIFY(!sidebar->accountFilter()->isHidden());
        sidebar->accountFilter()->setText(QStringLiteral("BOX3"));
        QCOMPARE(sidebar->itemKeys().filter("mailbox:"), QStringList{"mailbox:box3@x.org"});
        sidebar->accountFilter()->setText(QStringLiteral("nobody"));
        QVERIFY(sidebar->showsNoMatch());

        sidebar->accountFilter()->clear();
        sidebar->item("mailbox:box2@x.org")->click();
        QCOMPARE(m_store->folder, QStringLiteral("box2@x.org"));
        QVERIFY(sidebar->item("mailbox:box2@x.org")->entry().selected);
    }
};

QTEST_MAIN(TestMailHome)
#include "test_mail_home.moc"
