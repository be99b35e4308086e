/*
 * Tests MailStore's encrypted on-disk cache. A save followed by a load in a new store must restore
 * boxes, messages and drafts, dropping only fetched html. The file must be a 12-byte nonce, a
 * 16-byte tag and AES-256-GCM ciphertext of a JSON snapshot. Damaged files are reported and left
 * in place, and saves that overlap coalesce. Failed or interrupted writes leave the last complete
 * file. Device gives each test its own XDG data folder and fake vault, StoreInternals exposes the
 * writer's counters, and the same binary reruns itself with --keep-writing to be killed mid-write.
 */
#include "client/base/vault_keys.h"
#include "client/store/cache_file.h"
#include "client/store/cache_store.h"
#include "client/store/mail_store.h"
#include "client/store/mail_store_p.h"
#include "tests/support/await.h"
#include "tests/support/fakes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <openssl/evp.h>

#include <sys/mount.h>
#include <unistd.h>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

const qint64 kBigId = 9007199254740993; // 2^53 + 1: lost by any double on the way
// Non-ASCII text goes into every body so the round trips cover multi-byte UTF-8.
const QString kArabic = QStringLiteral("مرحبا بالعالم، هذه رسالة تجريبية");

Record message(qint64 id, const QString& subject) {
    Record record;
    record.setInteger("id", id);
    record.setText("subject", subject);
    record.setText("body", kArabic + u' ' + subject);
    record.setBool("is_read", false);
    // The nested labels mix a string and an object, to check that nested JSON survives a round
    // trip unchanged.
    record.setNested("labels", "[\"a\",{\"b\":1}]");
    return record;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing file compares equal to
    // empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Decrypts a cache file by the documented layout alone, without the client's reader.
std::optional<QByteArray> decryptByLayout(const QByteArray& file, const QByteArray& key) {
    // 28 bytes is the 12-byte nonce plus the 16-byte tag. Anything shorter holds no valid file,
    // and exactly 28 means empty ciphertext.
    if (file.size() < 28)
        return std::nullopt;
    auto* bytes = reinterpret_cast<const unsigned char*>(file.constData());
    QByteArray plain(file.size() - 28, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    bool ok =
        EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()), bytes) == 1 &&
        EVP_DecryptUpdate(context, out, &length, bytes + 28, int(plain.size())) == 1 &&
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16,
                            const_cast<unsigned char*>(bytes + 12)) == 1 &&
        EVP_DecryptFinal_ex(context, out + length, &length) == 1;
    EVP_CIPHER_CTX_free(context);
    // Any failed step, including a wrong tag, gives nullopt rather than partly decrypted bytes.
    return ok ? std::optional(plain) : std::nullopt;
}

// A store on a fake vault whose cache files live in a folder of their own.
struct Device {
    QTemporaryDir dataHome;
    FakePlatform fakes;
    MailStore store;

    // Every MailStore made later in the same test, such as the `reopened` stores, reads and writes
    // in this same folder.
    Device() { qputenv("XDG_DATA_HOME", dataHome.path().toUtf8()); }
    // The vault holds the key in base64. The result is empty while no key has been made.
    QByteArray key(const QString& name = "cache_key") const {
        return QByteArray::fromBase64(fakes.vault->values.value(name).toLatin1());
    }
    // Counts cache writes that actually began, as opposed to saves that were requested.
    int writes() const { return StoreInternals::cacheWritesBegun(store); }
    // Seals arbitrary plaintext under this device's key, to craft files the store's own writer
    // would never produce.
    QByteArray sealed(const QByteArray& plaintext) const { return sealCache(key(), plaintext); }
};

enum class Blocker { TemporaryName, ReadOnlyFolder, DiskFull };

// A 256 KiB file system mounted over a folder for as long as it lives. Only the superuser
// may mount; `mounted` tells.
struct SmallDisk {
    QByteArray folder;
    bool mounted = false;

    explicit SmallDisk(const QString& at) : folder(QFile::encodeName(at)) {
        // mount returns 0 on success, and only then does the destructor unmount.
        mounted = ::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallDisk() {
        if (mounted)
            ::umount2(folder.constData(), MNT_DETACH);
    }
};

// Writes `path` until the file system has no room left.
void fillDisk(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    // Writes 4096-byte blocks until a write comes up short or a flush fails, at which point the
    // disk is full.
    while (file.write(block) == block.size() && file.flush()) {
    }
}

enum class Fault { Bytes27, EmptyPlaintext, FlipByte, OtherProfilesKey, NotAMap, ListOfLists };

// Started as a child process: rewrites a large cache again and again until it is killed.
int keepWriting() {
    FakePlatform fakes;
    // The parent's key is passed in so that the files the child writes open with the parent's
    // vault.
    fakes.vault->values.insert("cache_key", qEnvironmentVariable("CACHE_KEY_FOR_CHILD"));
    MailStore store;
    for (int i = 0; i < 20000; ++i)
        store.messages.push_back(message(i + 1, QString(600, u'x')));
    // This loop never returns; the child ends only when the parent kills it.
    for (;;)
        await(store.saveCache());
}

} // namespace

// Registering the type is needed for QTest::addColumn<Blocker>.
Q_DECLARE_METATYPE(Blocker)

class TestCache : public QObject {
    Q_OBJECT
private slots:
    void roundTripKeepsEverythingButFetchedHtml() {
        Device device;
        Record withHtml = message(kBigId, "big id");
        withHtml.setText("html", "<p>fetched</p>");
        Record draft;
        draft.setText("id", "3f1c0c52-6a7e-4d8e-9a55-2f0f5f1d2a10");
        draft.setText("html", "<b>draft</b>");
        draft.setBool("local", true);
        Record box;
        box.setInteger("id", 4);
        box.setText("address", "a@x.test");
        device.store.boxes = {box};
        device.store.messages = {withHtml, message(2, "second")};
        device.store.drafts = {draft};
        await(device.store.saveCache());
        // Only the file drops the html. The record in memory still holds it.
        QVERIFY(withHtml.contains("html")); // the shown message keeps its body

        MailStore reopened;
        await(reopened.loadCache());
        QCOMPARE(reopened.statusMessage, "");
        // A store filled from the cache alone counts as offline.
        QVERIFY(reopened.offline);
        QCOMPARE(reopened.messages.size(), size_t(2));
        QCOMPARE(reopened.messages[0].integer("id"), kBigId);
        QVERIFY(!reopened.messages[0].contains("html"));
        Record expected = withHtml.copy();
        expected.remove("html");
        QVERIFY(reopened.messages[0].sameContent(expected));
        QCOMPARE(reopened.drafts.size(), size_t(1));
        QVERIFY(reopened.drafts[0].sameContent(draft));
        QVERIFY(reopened.boxes[0].sameContent(box));
    }

    void fileIsNonceTagAndCiphertextOfTheSnapshot() {
        Device device;
        device.store.messages = {message(kBigId, "one")};
        // Each body is about 4000 bytes of UTF-8 (2000 two-byte characters), about 16 MB in all.
        for (int i = 0; i < 4000; ++i) // several megabytes: the file is sealed in pieces
            device.store.messages.push_back(message(i + 1, QString(2000, u'é')));
        await(device.store.saveCache());
        const QByteArray first = readAll(device.store.cacheFile());
        await(device.store.saveCache());
        const QByteArray second = readAll(device.store.cacheFile());
        QCOMPARE(device.key().size(), 32);
        // The first 12 bytes differ between two saves of the same content, which shows a new nonce
        // for each write.
        QVERIFY(first.left(12) != second.left(12)); // a fresh nonce for every write

        auto plaintext = decryptByLayout(second, device.key());
        QVERIFY(plaintext);
        QCOMPARE(second.size(), 28 + plaintext->size());
        QJsonParseError error;
        QJsonObject snapshot = QJsonDocument::fromJson(*plaintext, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // QJsonObject returns keys sorted, so this checks that the snapshot has exactly these
        // three members.
        QCOMPARE(snapshot.keys(), (QStringList{"boxes", "drafts", "messages"}));
        QCOMPARE(snapshot["messages"].toArray()[0].toObject()["id"].toInteger(), kBigId);
        QCOMPARE(snapshot["messages"].toArray().last().toObject()["id"].toInteger(), 4000);
        // A finished save leaves no temporary file behind.
        QVERIFY(!QFile::exists(device.store.cacheFile() + ".tmp"));
    }

    void damagedFilesAreReportedAndLeftInPlace_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("offset");
        // Offsets cover the first nonce byte (0), the first and last tag bytes (12 and 27), the
        // first ciphertext byte (28) and the last byte (-1).
        QTest::newRow("27 bytes") << Fault::Bytes27 << 0;
        QTest::newRow("28 bytes: empty plaintext") << Fault::EmptyPlaintext << 0;
        QTest::newRow("nonce byte changed") << Fault::FlipByte << 0;
        QTest::newRow("tag byte changed") << Fault::FlipByte << 12;
        QTest::newRow("last tag byte changed") << Fault::FlipByte << 27;
        QTest::newRow("first ciphertext byte changed") << Fault::FlipByte << 28;
        QTest::newRow("last byte changed") << Fault::FlipByte << -1;
        QTest::newRow("sealed under the other profile's key") << Fault::OtherProfilesKey << 0;
        QTest::newRow("JSON list, not a map") << Fault::NotAMap << 0;
        QTest::newRow("messages hold lists") << Fault::ListOfLists << 0;
    }
    // Every kind of damage must give cacheUnreadable, empty lists and offline false, while leaving
    // the bytes on disk untouched.
    void damagedFilesAreReportedAndLeftInPlace() {
        QFETCH(Fault, fault);
        QFETCH(int, offset);
        Device device;
        device.store.messages = {message(1, "one")};
        await(device.store.saveCache());
        const QString path = device.store.cacheFile();
        QByteArray bytes = readAll(path);
        switch (fault) {
        case Fault::Bytes27:
            bytes = bytes.left(27);
            break;
        case Fault::EmptyPlaintext:
            bytes = device.sealed("");
            break;
        case Fault::FlipByte:
            // -1 selects the last byte of the file.
            bytes[offset < 0 ? bytes.size() - 1 : offset] ^= 0x01;
            break;
        case Fault::OtherProfilesKey:
            // Saving on the production profile seals under that profile's key. The result is then
            // written over the local profile's file at `path`.
            device.store.production = true;
            await(device.store.saveCache());
            bytes = readAll(device.store.cacheFile());
            device.store.production = false;
            break;
        case Fault::NotAMap:
            bytes = device.sealed("[]");
            break;
        case Fault::ListOfLists:
            bytes = device.sealed("{\"boxes\":[],\"messages\":[[1]],\"drafts\":[]}");
            break;
        }
        writeAll(path, bytes);

        MailStore reopened;
        await(reopened.loadCache());
        QCOMPARE(reopened.statusMessage, texts::cacheUnreadable);
        QVERIFY(reopened.messages.empty() && reopened.boxes.empty() && reopened.drafts.empty());
        QVERIFY(!reopened.offline);
        // The unreadable file is left byte for byte as it was.
        QCOMPARE(readAll(path), bytes);
    }

    void aMissingFileIsAFirstStart() {
        Device device;
        await(device.store.loadCache());
        QCOMPARE(device.store.statusMessage, "");
        // A missing file does not cause a cache key to be made.
        QVERIFY(!device.fakes.vault->values.contains("cache_key"));
    }

    void savesDuringAWriteCoalesceIntoOneMore() {
        Device device;
        device.store.messages = {message(1, "first")};
        auto running = device.store.saveCache();
        // cacheFlush is true while the first write is running and false again once every queued
        // save has settled.
        QVERIFY(StoreInternals::cacheFlush(device.store));
        std::vector<QCoro::Task<>> joined;
        for (int i = 0; i < 10; ++i)
            joined.push_back(device.store.saveCache());
        // The messages change after the ten saves are queued, and the reopened store must see
        // "latest". So the single extra write takes the state at its start, not at the time it was
        // requested.
        device.store.messages = {message(2, "latest")};
        await(std::move(running));
        for (auto& task : joined)
            await(std::move(task));
        // Two writes: the one already running, plus one for all ten saves queued during it.
        QCOMPARE(device.writes(), 2);
        QVERIFY(!StoreInternals::cacheFlush(device.store));

        MailStore reopened;
        await(reopened.loadCache());
        QCOMPARE(reopened.messages.at(0).text("subject"), "latest");
        device.fakes.vault->log.clear();
        await(device.store.saveCache());
        QCOMPARE(device.writes(), 3);
        // The key read or made for the first write is held for the writes after it.
        QVERIFY(!device.fakes.vault->log.contains("read cache_key"));
    }

    void messageWindowsNeverWrite() {
        Device device;
        // With persistCache off, a save neither creates a file nor begins a write.
        device.store.persistCache = false;
        device.store.messages = {message(1, "one")};
        await(device.store.saveCache());
        QVERIFY(!QFile::exists(device.store.cacheFile()));
        QCOMPARE(device.writes(), 0);
    }

    void aFailedWriteReachesTheCallerAndKeepsThePreviousFile_data() {
        QTest::addColumn<Blocker>("blocker");
        QTest::newRow("temporary file blocked") << Blocker::TemporaryName;
        QTest::newRow("read-only folder") << Blocker::ReadOnlyFolder;
        QTest::newRow("disk full") << Blocker::DiskFull;
    }
    void aFailedWriteReachesTheCallerAndKeepsThePreviousFile() {
        QFETCH(Blocker, blocker);
        // The superuser can write into read-only folders, so that case cannot fail for it.
        if (blocker == Blocker::ReadOnlyFolder && ::geteuid() == 0)
            QSKIP("the superuser writes into read-only folders");
        Device device;
        std::optional<SmallDisk> disk;
        // A 256 KiB tmpfs is mounted over the data folder only for the disk-full case, and
        // mounting needs the superuser.
        if (blocker == Blocker::DiskFull && !disk.emplace(device.dataHome.path()).mounted)
            QSKIP("mounting a small file system needs the superuser");
        device.store.messages = {message(1, "kept")};
        await(device.store.saveCache());
        const QString path = device.store.cacheFile();
        const QByteArray previous = readAll(path);
        const QString folder = QFileInfo(path).absolutePath();
        const QString filler = device.dataHome.filePath("filler");
        if (blocker == Blocker::ReadOnlyFolder)
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        else if (blocker == Blocker::TemporaryName)
            QVERIFY(QDir().mkpath(path + ".tmp"));
        else
            fillDisk(filler);

        device.store.messages.clear();
        for (int i = 0; i < 200; ++i) // far more than the room left on a full disk
            device.store.messages.push_back(message(2 + i, "lost " + QString(500, u'x')));
        // The CacheWriteError reaches the caller through await, and the previous file keeps its
        // bytes.
        QVERIFY_THROWS_EXCEPTION(CacheWriteError, await(device.store.saveCache()));
        QCOMPARE(readAll(path), previous);
        // isFile is used because in the temporary-name case a directory stays there on purpose.
        QVERIFY(!QFileInfo(path + ".tmp").isFile()); // its room is given back

        // With the blockers removed, a new save must succeed and the reopened store must see all
        // 200 messages.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(path + ".tmp").removeRecursively();
        QFile::remove(filler);
        await(device.store.saveCache()); // the writer is not stuck after a failure
        MailStore reopened;
        await(reopened.loadCache());
        QCOMPARE(reopened.messages.size(), size_t(200));
        QVERIFY(reopened.messages.at(0).text("subject").startsWith("lost"));
    }

    void aWriteKilledHalfWayLeavesTheLastCompleteFile() {
        Device device;
        device.store.messages = {message(1, "complete")};
        await(device.store.saveCache());
        const QString path = device.store.cacheFile();

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("CACHE_KEY_FOR_CHILD", device.fakes.vault->values.value("cache_key"));
        child.setProcessEnvironment(environment);
        // The test reruns this same binary, and main sends it to keepWriting.
        child.start(QCoreApplication::applicationFilePath(), {"--keep-writing"});
        QVERIFY(child.waitForStarted());
        QDeadlineTimer deadline(20000);
        bool caughtMidWrite = false;
        // Polls every 200 microseconds for up to 20 s until the temporary file is non-empty, which
        // shows the child was killed part-way through a write.
        while (!deadline.hasExpired() && !caughtMidWrite) {
            caughtMidWrite = QFileInfo(path + ".tmp").size() > 0;
            if (!caughtMidWrite)
                QThread::usleep(200);
        }
        child.kill();
        child.waitForFinished();
        QVERIFY(caughtMidWrite);

        MailStore reopened;
        await(reopened.loadCache());
        QCOMPARE(reopened.statusMessage, "");
        // Either the parent's single message or one of the child's complete 20000-message writes
        // survives, never a mix of the two.
        QVERIFY(reopened.messages.size() == 1 || reopened.messages.size() == 20000);
    }
};

int main(int argc, char* argv[]) {
    // The application object exists before either mode runs, because the store's coroutines in the
    // child need it too.
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--keep-writing")
        return keepWriting();
    TestCache test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_cache.moc"
