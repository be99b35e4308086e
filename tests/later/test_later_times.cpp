/*
 * Tests laterChoices, which lists labelled times offered from a given moment, and laterLabel,
 * which names a chosen time relative to now. Rows give a zone name and a local wall time. in()
 * builds the instant, and describe() renders each choice back in that zone, so expectations read
 * as plain local times. Most rows run in both zones, and extra rows sit on nights the clocks
 * change. On those nights a day lasts 23 or 25 hours, and counting hours instead of calendar days
 * would pick the wrong date.
 */
#include "client/later/later_times.h"

#include <QTimeZone>
#include <QtTest>

using namespace tarnwick;

namespace {

// "Label@yyyy-MM-ddTHH:mm" for each choice, in the zone's local time.
QStringList describe(const QList<LaterChoice>& choices, const QTimeZone& zone) {
    // Each line is the label, '@', and the time in the zone's local clock to the minute. A choice
    // at 8:00 local therefore reads "T08:00" whatever the zone's offset.
    QStringList lines;
    for (const LaterChoice& choice : choices)
        lines << choice.label + u'@' +
                     choice.when.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
    return lines;
}

// Only the date and time of the ISO text are used, and the named zone is attached. The same text
// therefore means the same wall-clock time in each zone, not the same instant.
QDateTime in(const QByteArray& zone, const QString& localTime) {
    return QDateTime(QDateTime::fromString(localTime, Qt::ISODate).date(),
                     QDateTime::fromString(localTime, Qt::ISODate).time(), QTimeZone(zone));
}

} // namespace

class TestLaterTimes : public QObject {
    Q_OBJECT

private slots:
    // Before six the expected choices include "This morning" at 8:00 and "This afternoon" at 13:00
    // today. From six on they include "Later today" and tomorrow's morning and afternoon. "Later
    // today" is three hours on, cut to the whole hour: 6:00 gives 9:00 and 14:40 gives 17:00.
    void choices_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("expected");
        for (const QByteArray& zone :
             {QByteArray("Europe/Berlin"), QByteArray("America/New_York")}) {
            const char* name = zone.constData();
            // 2025-06-11 is a Wednesday.
            QTest::addRow("%s early wednesday", name)
                << zone << "2025-06-11T05:59:00"
                << QStringList{"This morning@2025-06-11T08:00", "This afternoon@2025-06-11T13:00",
                               "This weekend@2025-06-14T09:00", "Next week@2025-06-16T08:00"};
            QTest::addRow("%s wednesday at six", name)
                << zone << "2025-06-11T06:00:00"
                << QStringList{"Later today@2025-06-11T09:00", "Tomorrow morning@2025-06-12T08:00",
                               "Tomorrow afternoon@2025-06-12T13:00",
                               "This weekend@2025-06-14T09:00", "Next week@2025-06-16T08:00"};
            QTest::addRow("%s later today from the hour", name)
                << zone << "2025-06-11T14:40:00"
                << QStringList{"Later today@2025-06-11T17:00", "Tomorrow morning@2025-06-12T08:00",
                               "Tomorrow afternoon@2025-06-12T13:00",
                               "This weekend@2025-06-14T09:00", "Next week@2025-06-16T08:00"};
            // At five on Friday neither "Later today" nor "This weekend" is expected. Tomorrow is
            // already Saturday.
            QTest::addRow("%s friday at five", name)
                << zone << "2025-06-13T17:00:00"
                << QStringList{"Tomorrow morning@2025-06-14T08:00",
                               "Tomorrow afternoon@2025-06-14T13:00", "Next week@2025-06-16T08:00"};
            // From a Monday, "Next week" is the following Monday, not the same day.
            QTest::addRow("%s monday gives the monday after", name)
                << zone << "2025-06-16T20:00:00"
                << QStringList{"Tomorrow morning@2025-06-17T08:00",
                               "Tomorrow afternoon@2025-06-17T13:00",
                               "This weekend@2025-06-21T09:00", "Next week@2025-06-23T08:00"};
        }
        // The evening before the clocks go forward: now + 24 hours is the day after tomorrow.
        QTest::addRow("Berlin evening before summer time")
            << QByteArray("Europe/Berlin") << "2025-03-29T23:30:00"
            << QStringList{"Tomorrow morning@2025-03-30T08:00",
                           "Tomorrow afternoon@2025-03-30T13:00", "Next week@2025-03-31T08:00"};
        QTest::addRow("New York evening before summer time")
            << QByteArray("America/New_York") << "2025-03-08T23:30:00"
            << QStringList{"Tomorrow morning@2025-03-09T08:00",
                           "Tomorrow afternoon@2025-03-09T13:00", "Next week@2025-03-10T08:00"};
        // The clocks go back: a 25-hour day still has one tomorrow and one Saturday.
        QTest::addRow("Berlin evening before winter time, a thursday")
            << QByteArray("Europe/Berlin") << "2025-10-23T23:30:00"
            << QStringList{"Tomorrow morning@2025-10-24T08:00",
                           "Tomorrow afternoon@2025-10-24T13:00", "This weekend@2025-10-25T09:00",
                           "Next week@2025-10-27T08:00"};
        // On a Saturday night "This weekend" is absent. The 25-hour Sunday still yields one
        // tomorrow.
        QTest::addRow("New York saturday night before winter time")
            << QByteArray("America/New_York") << "2025-11-01T23:30:00"
            << QStringList{"Tomorrow morning@2025-11-02T08:00",
                           "Tomorrow afternoon@2025-11-02T13:00", "Next week@2025-11-03T08:00"};
    }
    void choices() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, now);
        QFETCH(QStringList, expected);
        const QTimeZone timeZone(zone);
        // The instant and the zone are passed separately, and the zone decides which local dates
        // the choices fall on.
        QCOMPARE(describe(laterChoices(in(zone, now), timeZone), timeZone), expected);
    }

    // Expected forms: same local date gives "Today", the next date "Tomorrow", a few days ahead
    // the weekday, and further ahead or in the past the weekday with day and month. Seven days
    // ahead already takes the full form.
    void labels_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("label");
        for (const QByteArray& zone :
             {QByteArray("Europe/Berlin"), QByteArray("America/New_York")}) {
            const char* name = zone.constData();
            QTest::addRow("%s today", name) << zone << "2026-01-14T10:00:00"
                                            << "2026-01-14T17:05:00"
                                            << "Today 17:05";
            QTest::addRow("%s tomorrow", name) << zone << "2026-01-14T23:59:00"
                                               << "2026-01-15T08:00:00"
                                               << "Tomorrow 08:00";
            QTest::addRow("%s within the week", name) << zone << "2026-01-14T10:00:00"
                                                      << "2026-01-17T09:00:00"
                                                      << "Sat 09:00";
            QTest::addRow("%s ten days ahead", name) << zone << "2026-01-14T10:00:00"
                                                     << "2026-01-24T09:00:00"
                                                     << "Sat 24 Jan 09:00";
            QTest::addRow("%s yesterday", name) << zone << "2026-01-14T00:10:00"
                                                << "2026-01-13T23:50:00"
                                                << "Tue 13 Jan 23:50";
        }
        // Two dates ahead across the change: 47 hours between the midnights, still two days.
        QTest::addRow("Berlin two days across summer time")
            << QByteArray("Europe/Berlin") << "2025-03-29T23:30:00"
            << "2025-03-31T08:00:00"
            << "Mon 08:00";
        QTest::addRow("New York two days across summer time")
            << QByteArray("America/New_York") << "2025-03-08T12:00:00"
            << "2025-03-10T00:30:00"
            << "Mon 00:30";
        QTest::addRow("New York tomorrow across winter time")
            << QByteArray("America/New_York") << "2025-11-01T00:00:00"
            << "2025-11-02T23:59:00"
            << "Tomorrow 23:59";
        QTest::addRow("Berlin a week ahead across winter time")
            << QByteArray("Europe/Berlin") << "2025-10-20T10:00:00"
            << "2025-10-27T08:00:00"
            << "Mon 27 Oct 08:00";
    }
    void labels() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, now);
        QFETCH(QString, time);
        QFETCH(QString, label);
        const QTimeZone timeZone(zone);
        QCOMPARE(laterLabel(in(zone, time), in(zone, now), timeZone), label);
    }

    // A label is read in the user's zone even when the time arrives in UTC from the service.
    void labelOfAServiceTime() {
        const QTimeZone berlin("Europe/Berlin");
        // The Z suffix makes this a UTC instant. In Berlin in winter, one hour ahead, 23:30 UTC is
        // 00:30 on the next local day.
        const QDateTime sendAt = QDateTime::fromString("2026-01-14T23:30:00Z", Qt::ISODate);
        QCOMPARE(laterLabel(sendAt, in("Europe/Berlin", "2026-01-14T12:00:00"), berlin),
                 QStringLiteral("Tomorrow 00:30"));
    }
};

QTEST_GUILESS_MAIN(TestLaterTimes)
#include "test_later_times.moc"
