// Attachment lists: when they are fetched, from where, how long their links count as fresh;
// and the size and kind labels of a file.
#include "client/attachments/attachments.h"
#include "client/attachments/file_size.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// List endpoint for message 1, the id that withAttachments() produces.
const char* listPath = "/api/native/messages/1/attachments/";
// Of the three entries, the inline one has no url and must be dropped from the loaded list,
// leaving a.pdf and b.csv.
const char* twoFiles =
    R"({"attachments":[{"name":"a.pdf","size":10,"url":"https://x/a"},)"
    R"({"name":"logo.png","inline":true},{"name":"b.csv","url":"https://x/b"}]})";

// Inbox message 1 marked as having attachments; loadAttachments checks this flag before sending
// any request.
Record withAttachments() {
    Record message = inboxOf({1})[0];
    message.setBool("has_attachments", true);
    return message;
}

// Returns names in the loaded list's order, so comparisons also check order.
QStringList namesOf(const AttachmentListState& state) {
    QStringList names;
    for (const Record& file : state.attachments)
        names << file.text("name");
    return names;
}

} // namespace

// Registered so FileKind can be used as a QTest data column.
Q_DECLARE_METATYPE(tarnwick::FileKind)

class TestAttachments : public QObject {
    Q_OBJECT
private slots:
    // Below 1024 bytes the count is shown as is. KB is rounded to whole units: 1536 / 1024 = 1.5
    // gives 2 KB, and 1048575 gives 1024 KB without switching units. From 1048576 bytes, MB is
    // shown with one decimal: 2621440 / 1048576 = 2.5 MB.
    void sizes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1 KB";
        QTest::newRow("1536 rounds half up") << qint64(1536) << "2 KB";
        QTest::newRow("1048575") << qint64(1048575) << "1024 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        QTest::newRow("2.5 MB") << qint64(2621440) << "2.5 MB";
    }
    void sizes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(fileSize(bytes), text);
    }

    // The rows fix precedence. An image MIME type beats the extension. The extension is matched
    // case-insensitively after the last dot. A generic or unmatched type falls back to the
    // extension, and with no match the kind is Plain.
    void kinds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<FileKind>("kind");
        QTest::newRow("upper-case PDF") << "REPORT.PDF"
                                        << "" << FileKind::Pdf;
        QTest::newRow("image type wins") << "drawing.pdf"
                                         << "image/svg+xml" << FileKind::Image;
        QTest::newRow("photo by extension") << "IMG.HEIC"
                                            << "" << FileKind::Image;
        QTest::newRow("last dot counts") << "backup.tar.gz"
                                         << "" << FileKind::Archive;
        QTest::newRow("table") << "sums.xlsx"
                               << "application/octet-stream" << FileKind::Table;
        QTest::newRow("no extension") << "README"
                                      << "" << FileKind::Plain;
        QTest::newRow("other") << "notes.txt"
                               << "text/plain" << FileKind::Plain;
    }
    void kinds() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(FileKind, kind);
        QCOMPARE(fileKindOf(name, type), kind);
    }

    // The first call marks the list Loading at once. A second call made while that load runs sends
    // no second request. storeChanged is emitted exactly twice across the whole load.
    void loadsAndDropsInlineParts() {
        StoreFixture f;
        f.server.reply("GET", listPath, {200, twoFiles});
        Record message = withAttachments();
        QSignalSpy notified(&f.store, &MailStore::storeChanged);
        auto loading = Attachments::loadAttachments(f.store, message);
        QCOMPARE(Attachments::attachmentsOf(f.store, message)->status,
                 AttachmentListState::Status::Loading);
        // This second load is awaited before the first one, so it runs while the first is still in
        // flight; it must finish without a new request.
        await(Attachments::loadAttachments(f.store, message)); // one fetch at a time
        await(std::move(loading));
        auto state = Attachments::attachmentsOf(f.store, message);
        QCOMPARE(state->status, AttachmentListState::Status::Loaded);
        QCOMPARE(namesOf(*state), (QStringList{"a.pdf", "b.csv"}));
        QCOMPARE(f.server.requestsTo(listPath).size(), size_t(1));
        QCOMPARE(notified.count(), 2);
    }

    // With has_attachments false, no request goes out and no list state is created, so
    // attachmentsOf returns an empty result.
    void noRequestWithoutAttachments() {
        StoreFixture f;
        Record message = inboxOf({1})[0];
        message.setBool("has_attachments", false);
        await(Attachments::loadAttachments(f.store, message));
        QVERIFY(f.server.requests().empty());
        QVERIFY(!Attachments::attachmentsOf(f.store, message));
    }

    // A live message is listed through the mailbox browse endpoint. Its folder parameter is the
    // message's own folder_id when present, otherwise the open live folder's id. The ref object is
    // passed as JSON text.
    void liveMessageAsksItsServerFolder_data() {
        QTest::addColumn<bool>("ownFolder");
        QTest::addColumn<std::string>("folder");
        QTest::newRow("its own folder") << true << std::string("INBOX/Work");
        QTest::newRow("the open view's folder") << false << std::string("17");
    }
    void liveMessageAsksItsServerFolder() {
        QFETCH(bool, ownFolder);
        QFETCH(std::string, folder);
        StoreFixture f;
        Record view;
        view.setText("id", QStringLiteral("17"));
        f.store.liveFolder = view;
        // The request path is built from mailbox_id 4, not from the message id.
        Record message = recordOf(R"({"id":-3,"mailbox_id":4,"live":true,"ref":{"uid":9}})");
        if (ownFolder)
            message.setText("folder_id", QStringLiteral("INBOX/Work"));
        const char* path = "/api/native/mailboxes/4/browse/attachments/";
        f.server.reply("GET", path, {200, R"({"attachments":[]})"});
        // A live message counts as possibly having attachments even without a has_attachments key.
        QVERIFY(Attachments::mayHaveAttachments(message));
        await(Attachments::loadAttachments(f.store, message));
        auto seen = f.server.requestsTo(path);
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].param("folder"), folder);
        QCOMPARE(seen[0].param("ref"), std::string(R"({"uid":9})"));
    }

    // Links stay fresh until 8 minutes 59 seconds after the load, and a new load is skipped during
    // that time. One more second, at 9 minutes, ends freshness, and the next load fetches again.
    void freshForNineMinutes() {
        StoreFixture f;
        f.server.reply("GET", listPath, {200, twoFiles});
        Record message = withAttachments();
        await(Attachments::loadAttachments(f.store, message));
        f.fakes.clock->current = f.fakes.clock->current.addSecs(8 * 60 + 59);
        QVERIFY(Attachments::isFresh(f.store, 1));
        await(Attachments::loadAttachments(f.store, message));
        QCOMPARE(f.server.requestsTo(listPath).size(), size_t(1));
        f.fakes.clock->current = f.fakes.clock->current.addSecs(1);
        QVERIFY(!Attachments::isFresh(f.store, 1));
        await(Attachments::loadAttachments(f.store, message));
        QCOMPARE(f.server.requestsTo(listPath).size(), size_t(2));
    }

    // The second answer fails in three different ways. Only a 409 asking to reconnect also marks
    // the mailbox with can_modify false.
    void failures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("reconnect");
        QTest::newRow("service error") << 500 << QByteArray("{}") << false;
        QTest::newRow("not a list") << 200 << QByteArray(R"({"attachments":[[1]]})") << false;
        QTest::newRow("refused") << 409 << QByteArray(R"({"reconnect":true})") << true;
    }
    void failures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, reconnect);
        StoreFixture f;
        f.store.boxes = {recordOf(R"({"id":1,"address":"a@b.c"})")};
        f.server.reply("GET", listPath, {200, twoFiles});
        // Registered after the list reply, this one answers the second fetch.
        f.server.reply("GET", listPath, {status, body.toStdString()}); // the second answer
        Record message = withAttachments();
        await(Attachments::loadAttachments(f.store, message));
        // Ten minutes is past the nine-minute freshness window, so the second load fetches again.
        f.fakes.clock->current = f.fakes.clock->current.addSecs(10 * 60);
        await(Attachments::loadAttachments(f.store, message));
        QCOMPARE(Attachments::attachmentsOf(f.store, message)->status,
                 AttachmentListState::Status::Failed);
        // A failed refetch removes message 1's fetch time instead of keeping the earlier one.
        QVERIFY(!f.store.attachmentsFetchedAt.contains(1));
        QCOMPARE(f.store.boxes[0].isFalse("can_modify"), reconnect);
    }
};

QTEST_GUILESS_MAIN(TestAttachments)
#include "test_attachments.moc"
