/*
 * Tests NoticeBar's queue. A new notice waits behind the current one unless its order is
 * ReplaceCurrent. Confirmations and failures leave after the durations given to setDurations. A
 * notice of length UntilDismissed stays until its action is used or it is dismissed.
 */
#include "client/home/ui/notice_bar.h"

#include <QtTest>

using namespace tarnwick;
using namespace std::chrono_literals;

namespace {

// By default a notice is a confirmation queued after the current one.
Notice notice(const QString& text, NoticeLength length = NoticeLength::Confirmation,
              NoticeOrder order = NoticeOrder::AfterCurrent) {
    Notice result;
    result.text = text;
    result.length = length;
    result.order = order;
    return result;
}

} // namespace

class TestNoticeBar : public QObject {
    Q_OBJECT
private slots:
    void confirmationsAndFailuresLeaveOnTime() {
        QWidget window;
        NoticeBar bar(&window);
        // Confirmations last 40 ms and failures 120 ms. At 60 ms into the failure only a
        // confirmation would already have gone.
        bar.setDurations(40ms, 120ms);
        bar.showNotice(notice("Archived"));
        bar.showNotice(notice("Could not archive.", NoticeLength::Failure));
        QCOMPARE(bar.currentText(), QStringLiteral("Archived"));
        QTRY_COMPARE_WITH_TIMEOUT(bar.currentText(), QStringLiteral("Could not archive."), 1000);
        QTest::qWait(60);
        QVERIFY(bar.isShowing()); // a failure stays longer than a confirmation
        QTRY_VERIFY_WITH_TIMEOUT(!bar.isShowing(), 1000);
    }

    void aNoticeWithAnActionStaysUntilUsed() {
        QWidget window;
        NoticeBar bar(&window);
        bar.setDurations(20ms, 20ms);
        int undone = 0;
        Notice undo = notice("Archived", NoticeLength::UntilDismissed);
        undo.undo = [&] { ++undone; };
        bar.showNotice(undo);
        QTest::qWait(100);
        QCOMPARE(bar.currentText(), QStringLiteral("Archived"));
        // Using the action runs undo once and closes the notice.
        bar.useAction();
        QCOMPARE(undone, 1);
        QVERIFY(!bar.isShowing());
        // A second use finds nothing current, so undo is not run again.
        bar.useAction(); // nothing left to use
        QCOMPARE(undone, 1);
    }

    void aReplacingNoticeRemovesTheCurrentOne() {
        QWidget window;
        NoticeBar bar(&window);
        Notice first = notice("Deleted", NoticeLength::UntilDismissed);
        first.undo = [] {};
        bar.showNotice(first);
        // ReplaceCurrent drops the shown "Deleted" notice instead of queueing behind it.
        bar.showNotice(notice("Restored", NoticeLength::Confirmation, NoticeOrder::ReplaceCurrent));
        QCOMPARE(bar.currentText(), QStringLiteral("Restored"));
        bar.dismiss();
        QVERIFY(!bar.isShowing()); // the replaced notice does not come back
    }
};

QTEST_MAIN(TestNoticeBar)
#include "test_notice_bar.moc"
