/*
 * Checks parseTime on ISO-style text. Zoned instants are accepted in several spellings and
 * converted to local time. Text without a zone is read as local wall time. Malformed or
 * out-of-range text yields an empty optional.
 */
#include "client/base/message_time.h"

#include <QtTest>

using namespace tarnwick;

class TestParseTime : public QObject {
    Q_OBJECT
private slots:
    void readsInstantsWithAZone_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        // Each zoned row must equal this UTC instant once its offset is applied: 16:05 at +02:00
        // and 09:35 at -04:30 both give 14:05 UTC.
        const QDateTime at1405(QDate(2025, 6, 3), QTime(14, 5), Qt::UTC);
        QTest::newRow("the service's form") << "2025-06-03T14:05:00Z" << at1405;
        QTest::newRow("lower-case z and t") << "2025-06-03t14:05:00z" << at1405;
        QTest::newRow("space separator") << "2025-06-03 14:05:00Z" << at1405;
        QTest::newRow("no seconds") << "2025-06-03T14:05Z" << at1405;
        QTest::newRow("milliseconds") << "2025-06-03T14:05:00.250Z" << at1405.addMSecs(250);
        // Fractions beyond milliseconds are truncated, not rounded: .123999 gives 123 ms.
        QTest::newRow("microseconds are cut")
            << "2025-06-03T14:05:00.123999Z" << at1405.addMSecs(123);
        QTest::newRow("comma fraction") << "2025-06-03T14:05:00,5Z" << at1405.addMSecs(500);
        QTest::newRow("positive offset") << "2025-06-03T16:05:00+02:00" << at1405;
        QTest::newRow("offset without colon") << "2025-06-03T09:35:00-0430" << at1405;
        QTest::newRow("hour-only offset") << "2025-06-03T15:05:00+01" << at1405;
        // Applying -05:00 adds five hours to 23:30, crossing into the next day at 04:30 UTC.
        QTest::newRow("offset across midnight")
            << "2025-06-03T23:30:00-05:00" << QDateTime(QDate(2025, 6, 4), QTime(4, 30), Qt::UTC);
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z"
                                  << QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC);
        QTest::newRow("before the epoch")
            << "1969-12-31T23:59:59Z" << QDateTime::fromMSecsSinceEpoch(-1000, Qt::UTC);
    }
    void readsInstantsWithAZone() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        auto parsed = parseTime(text);
        QVERIFY(parsed);
        QCOMPARE(*parsed, expected);
        // QDateTime equality compares instants only, so the time spec is checked separately to
        // confirm the conversion to local time.
        QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
    }

    void readsTextsWithoutAZoneAsLocalTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("date and time")
            << "2025-03-30T12:30:00" << QDateTime(QDate(2025, 3, 30), QTime(12, 30), Qt::LocalTime);
        QTest::newRow("date only")
            << "2025-11-02" << QDateTime(QDate(2025, 11, 2), QTime(0, 0), Qt::LocalTime);
    }
    void readsTextsWithoutAZoneAsLocalTime() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QCOMPARE(parseTime(text), std::optional(expected));
    }

    void rejectsWhatIsNotADate_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "yesterday";
        QTest::newRow("month 13") << "2025-13-01T00:00:00Z";
        // Day 30 is rejected in February, so the day's validity depends on the month.
        QTest::newRow("30 February") << "2025-02-30T00:00:00Z";
        QTest::newRow("minute 60") << "2025-06-03T14:60:00Z";
        QTest::newRow("hour 25") << "2025-06-03T25:00:00Z";
        QTest::newRow("cut short") << "2025-06-0";
        QTest::newRow("trailing text") << "2025-06-03T14:05:00Z and more";
    }
    void rejectsWhatIsNotADate() {
        QFETCH(QString, text);
        QVERIFY(!parseTime(text));
    }
};

QTEST_GUILESS_MAIN(TestParseTime)
#include "test_parse_time.moc"
