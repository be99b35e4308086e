/*
 * Checks the three date labels the client builds from a service timestamp: the day group, the
 * short list time and the full time, each measured against a fake clock standing for "now". The
 * table test sets that clock from local ISO text and compares all three labels on each row. Other
 * tests build instants in the system zone and pass them as UTC text with a "Z", as the service
 * sends them. The daylight-saving test finds the system zone's clock changes in 2025 and skips
 * when there are none.
 */
#include "client/format/date_labels.h"
#include "tests/support/fakes.h"

#include <QTimeZone>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// In the system zone, so a test time means the same wall-clock time whatever zone the machine is
// in.
QDateTime local(const QDate& day, const QTime& time) {
    return QDateTime(day, time, Qt::LocalTime);
}

// How the service writes a time: UTC with a "Z".
QString wire(const QDateTime& dateTime) {
    return dateTime.toUTC().toString(Qt::ISODate);
}

// The local days on which this zone changes its clocks in 2025 (none for zones without
// daylight-saving time).
QList<QDate> changeDays() {
    QList<QDate> days;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Transitions between the UTC midnights that bound 2025; converting each instant to local time
    // gives the local day on which the clocks changed.
    const auto transitions = zone.transitions(QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC),
                                              QDateTime(QDate(2025, 12, 31), QTime(0, 0), Qt::UTC));
    for (const QTimeZone::OffsetData& change : transitions)
        days.append(change.atUtc.toLocalTime().date());
    return days;
}

} // namespace

// The FakePlatform member lives as long as the test object, so one fake clock serves every test,
// and each test sets its current value before reading labels.
class TestDateLabels : public QObject {
    Q_OBJECT
    FakePlatform fakes;

private slots:
    // Dates and "now" are written in local time, so every zone expects the same labels.
    void labelsByDaysBack_data() {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("full");
        const QString monday = "2025-06-09T12:00:00"; // a Monday
        QTest::newRow("earlier today") << monday << "2025-06-09T08:07:00"
                                       << "Today"
                                       << "08:07"
                                       << "Today at 08:07";
        // A date three days after now still falls in the Today group and shows its clock time.
        QTest::newRow("later than now") << monday << "2025-06-12T15:00:00"
                                        << "Today"
                                        << "15:00"
                                        << "Today at 15:00";
        // Weeks start on Monday: from Monday 9 June, Sunday the 8th is Yesterday while Saturday
        // the 7th is already Last week.
        QTest::newRow("sunday seen on monday") << monday << "2025-06-08T23:59:00"
                                               << "Yesterday"
                                               << "Yesterday"
                                               << "Yesterday at 23:59";
        // Two days back the list label is the weekday and the time; seven days back, as in the
        // next row, it becomes the weekday and day/month.
        QTest::newRow("saturday seen on monday") << monday << "2025-06-07T10:00:00"
                                                 << "Last week"
                                                 << "Sat 10:00"
                                                 << "Sat 7 Jun 2025 at 10:00";
        QTest::newRow("monday a week ago") << monday << "2025-06-02T09:00:00"
                                           << "Last week"
                                           << "Mon 2/6"
                                           << "Mon 2 Jun 2025 at 09:00";
        // 1 June is before last week (2 to 8 June) but in the same month, so it lands in Earlier
        // this month.
        QTest::newRow("before last week, same month") << monday << "2025-06-01T09:00:00"
                                                      << "Earlier this month"
                                                      << "Sun 1/6"
                                                      << "Sun 1 Jun 2025 at 09:00";
        QTest::newRow("last month") << monday << "2025-05-20T09:00:00"
                                    << "Last month"
                                    << "Tue 20/5"
                                    << "Tue 20 May 2025 at 09:00";
        QTest::newRow("two months ago") << monday << "2025-04-20T09:00:00"
                                        << "Older"
                                        << "Sun 20/4"
                                        << "Sun 20 Apr 2025 at 09:00";
        // For another year the list label drops the weekday and adds the year.
        QTest::newRow("last year") << monday << "2024-06-03T14:05:00"
                                   << "Older"
                                   << "3/6/2024"
                                   << "Mon 3 Jun 2024 at 14:05";

        const QString firstWednesday = "2025-10-01T12:00:00"; // the 1st, a Wednesday
        // Week groups win over month groups: from Wednesday 1 October, Monday 29 September is This
        // week even though it is in the previous month.
        QTest::newRow("this week's monday in last month") << firstWednesday << "2025-09-29T21:30:00"
                                                          << "This week"
                                                          << "Mon 21:30"
                                                          << "Mon 29 Sep 2025 at 21:30";
        QTest::newRow("yesterday in last month") << firstWednesday << "2025-09-30T09:00:00"
                                                 << "Yesterday"
                                                 << "Yesterday"
                                                 << "Yesterday at 09:00";
        QTest::newRow("sunday before this week") << firstWednesday << "2025-09-28T09:00:00"
                                                 << "Last week"
                                                 << "Sun 09:00"
                                                 << "Sun 28 Sep 2025 at 09:00";
        // Ten days back is before last week, so the month decides the group: Last month.
        QTest::newRow("before last week in last month") << firstWednesday << "2025-09-21T09:00:00"
                                                        << "Last month"
                                                        << "Sun 21/9"
                                                        << "Sun 21 Sep 2025 at 09:00";

        const QString january = "2025-01-03T12:00:00";
        // December is still Last month from January across the year boundary, and its list label
        // carries the year because the year differs.
        QTest::newRow("december from january") << january << "2024-12-20T09:00:00"
                                               << "Last month"
                                               << "20/12/2024"
                                               << "Fri 20 Dec 2024 at 09:00";
        QTest::newRow("november from january") << january << "2024-11-20T09:00:00"
                                               << "Older"
                                               << "20/11/2024"
                                               << "Wed 20 Nov 2024 at 09:00";
        // Empty text and text that does not parse both fall into Older, with empty list and full
        // labels.
        QTest::newRow("empty") << january << ""
                               << "Older"
                               << ""
                               << "";
        QTest::newRow("not a date") << january << "soon"
                                    << "Older"
                                    << ""
                                    << "";
    }
    void labelsByDaysBack() {
        QFETCH(QString, now);
        QFETCH(QString, date);
        // The text has no zone, so now is read as local time, like the dates in the table.
        fakes.clock->current = QDateTime::fromString(now, Qt::ISODate);
        QTEST(dayGroup(date), "group");
        QTEST(listTime(date), "list");
        QTEST(fullTime(date), "full");
    }

    void clockPadsHoursAndMinutes() {
        // A zero-padded 24-hour clock, midnight included.
        QCOMPARE(internal::clock(local(QDate(2025, 6, 9), QTime(8, 7))), QStringLiteral("08:07"));
        QCOMPARE(internal::clock(local(QDate(2025, 6, 9), QTime(23, 40))), QStringLiteral("23:40"));
        QCOMPARE(internal::clock(local(QDate(2025, 6, 9), QTime(0, 0))), QStringLiteral("00:00"));
    }

    void labelsFollowTheLocalZone() {
        const QDateTime instant = local(QDate(2025, 6, 9), QTime(8, 7));
        // The clock holds UTC and the mail arrives as UTC text, yet the labels show the local
        // 08:07, so both are turned into local time before labelling.
        fakes.clock->current = local(QDate(2025, 6, 9), QTime(9, 0)).toUTC();
        QCOMPARE(listTime(wire(instant)), QStringLiteral("08:07"));
        QCOMPARE(fullTime(wire(instant)), QStringLiteral("Today at 08:07"));
    }

    // A day of 23 or 25 hours is still one day, whatever the hour of the mail and of "now".
    void daylightSavingDaysCountAsOneDay() {
        const QList<QDate> days = changeDays();
        if (days.isEmpty())
            QSKIP("this time zone has no daylight-saving changes");
        for (const QDate& change : days) {
            const QDate after = change.addDays(1);
            // Now is taken at both ends of the day after the change, so a 23- or 25-hour day must
            // not push mail at 00:10 or 23:50 on the change day out of Yesterday.
            for (const QTime& nowTime : {QTime(0, 30), QTime(23, 30)}) {
                fakes.clock->current = local(after, nowTime).toUTC();
                const auto label = [&](QDate day, QTime time) {
                    return dayGroup(wire(local(day, time)));
                };
                QCOMPARE(label(after, QTime(0, 10)), QStringLiteral("Today"));
                QCOMPARE(label(change, QTime(0, 10)), QStringLiteral("Yesterday"));
                QCOMPARE(label(change, QTime(23, 50)), QStringLiteral("Yesterday"));
                QCOMPARE(listTime(wire(local(change, QTime(23, 50)))), QStringLiteral("Yesterday"));
                const QDate twoBack = change.addDays(-1);
                // Two days back, the list label is the C locale's short day name followed by the
                // time.
                QCOMPARE(listTime(wire(local(twoBack, QTime(23, 50)))),
                         QLocale::c().dayName(twoBack.dayOfWeek(), QLocale::ShortFormat) +
                             QStringLiteral(" 23:50"));
                // The Monday of after's week: dayOfWeek runs from 1 (Monday) to 7, so a Thursday
                // steps back 3 days. The check runs only when that Monday lies before yesterday,
                // where This week applies.
                const QDate monday = after.addDays(1 - after.dayOfWeek());
                if (monday < after.addDays(-1))
                    QCOMPARE(label(monday, QTime(0, 10)), QStringLiteral("This week"));
            }
        }
    }
};

// GUILESS because the date labels need no widgets.
QTEST_GUILESS_MAIN(TestDateLabels)
#include "test_date_labels.moc"
