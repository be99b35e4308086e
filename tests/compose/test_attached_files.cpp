/*
 * Tests the attaching rules used when composing: mimeTypeFor picks a type from a file name, and
 * attachChosen adds chosen files within a count and byte limit, returning an error text when it
 * refuses any. sendRequestBody builds the JSON text sent with a draft. Each limits row states the
 * files already held and chosen, then checks the error returned and how many files stay attached.
 */
#include "client/compose/attached_files.h"
#include "client/compose/sending.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace tarnwick;

namespace {

ChosenFile fileOf(const QString& name, qint64 size) {
    // The data has exactly the stated size, so the chooser's size and the bytes read agree.
    return {name, size, QByteArray(size, 'x')};
}

} // namespace

class TestAttachedFiles : public QObject {
    Q_OBJECT

private slots:
    void mimeTypes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("pdf") << "report.pdf"
                             << "application/pdf";
        // The extension is matched without regard to case.
        QTest::newRow("upper-case extension") << "PHOTO.JPG"
                                              << "image/jpeg";
        QTest::newRow("jpeg") << "a.jpeg"
                              << "image/jpeg";
        // Only the text after the last dot is looked up, and gz falls to the generic type.
        QTest::newRow("only the last extension") << "backup.tar.gz"
                                                 << "application/octet-stream";
        QTest::newRow("no dot") << "README"
                                << "application/octet-stream";
        // A trailing dot gives an empty extension, which also falls to the generic type.
        QTest::newRow("ends in a dot") << "odd."
                                       << "application/octet-stream";
        QTest::newRow("docx") << "cv.docx"
                              << "application/vnd.openxmlformats-officedocument."
                                 "wordprocessingml.document";
        QTest::newRow("pptx") << "deck.pptx"
                              << "application/vnd.openxmlformats-officedocument."
                                 "presentationml.presentation";
        QTest::newRow("mov") << "clip.mov"
                             << "video/quicktime";
        QTest::newRow("csv") << "sheet.csv"
                             << "text/csv";
    }
    void mimeTypes() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(mimeTypeFor(name), type);
    }

    void limits_data() {
        QTest::addColumn<int>("held");         // files of 1 byte already attached
        QTest::addColumn<qint64>("heldBytes"); // plus one file of this size, when not 0
        QTest::addColumn<QList<qint64>>("chosen");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");
        QTest::newRow("nine plus three keeps one")
            << 9 << qint64(0) << QList<qint64>{1, 1, 1} << 10 << texts::tooManyFiles;
        QTest::newRow("exactly 20 MB")
            << 0 << kMaxAttachedBytes - 10 << QList<qint64>{10} << 2 << QString();
        QTest::newRow("one byte over")
            << 0 << kMaxAttachedBytes - 10 << QList<qint64>{11} << 1 << texts::filesTooLarge;
        QTest::newRow("a big file is skipped, a small one after it fits")
            << 0 << qint64(0) << QList<qint64>{kMaxAttachedBytes + 1, 5} << 1
            << texts::filesTooLarge;
    }
    void limits() {
        QFETCH(int, held);
        QFETCH(qint64, heldBytes);
        QFETCH(QList<qint64>, chosen);
        QFETCH(int, count);
        QFETCH(QString, error);
        std::vector<AttachedFile> files(held, AttachedFile{"x", "a.txt", "text/plain"});
        if (heldBytes)
            files.push_back({QByteArray(heldBytes, 'y'), "big.bin", "application/octet-stream"});
        std::vector<ChosenFile> picked;
        for (qint64 size : chosen)
            picked.push_back(fileOf(QStringLiteral("f%1.txt").arg(picked.size()), size));
        QCOMPARE(attachChosen(files, picked), error);
        QCOMPARE(int(files.size()), count);
    }

    // The chooser's size may be stale: the bytes read are tested too.
    void realSizeCounts() {
        std::vector<AttachedFile> files;
        // The chooser reports 10 bytes, but the data read is one byte over the limit, so the file
        // is refused.
        ChosenFile grown{"grown.pdf", 10, QByteArray(kMaxAttachedBytes + 1, 'z')};
        QCOMPARE(attachChosen(files, {grown}), texts::filesTooLarge);
        QVERIFY(files.empty());
    }

    void sendBody() {
        // The explicit length keeps the leading zero byte, which would otherwise end the literal,
        // so all five bytes reach the data field.
        std::vector<AttachedFile> files{{QByteArray("\x00\xff hi", 5), "a.bin", "application/x"}};
        const QDateTime at(QDate(2026, 1, 2), QTime(8, 0), QTimeZone("Europe/Berlin"));
        const QJsonObject body =
            QJsonDocument::fromJson(sendRequestBody("d-1", 4, at, files)).object();
        QCOMPARE(body.value("id").toString(), QStringLiteral("d-1"));
        QCOMPARE(body.value("version").toInteger(), 4);
        // Berlin is one hour ahead of UTC in winter, so 08:00 local is sent as 07:00 with a Z
        // suffix.
        QCOMPARE(body.value("send_at").toString(), QStringLiteral("2026-01-02T07:00:00Z"));
        const QJsonObject file = body.value("attachments").toArray().at(0).toObject();
        QCOMPARE(file.value("name").toString(), QStringLiteral("a.bin"));
        QCOMPARE(file.value("type").toString(), QStringLiteral("application/x"));
        QCOMPARE(file.value("data").toString(), QStringLiteral("AP8gaGk="));

        const QJsonObject plain =
            QJsonDocument::fromJson(sendRequestBody("d-1", 4, std::nullopt, {})).object();
        // With no send time and no files, those keys are left out rather than written empty.
        QVERIFY(!plain.contains("send_at"));
        QVERIFY(!plain.contains("attachments"));
    }
};

QTEST_GUILESS_MAIN(TestAttachedFiles)
#include "test_attached_files.moc"
