// Writes and opens the sealed mail cache of a large account and compares the write with the
// raw work on the same bytes: AES-256-GCM over them plus a simdjson parse that touches every
// value. Also measures the longest pause of a 1 ms timer on the UI thread during a write, and
// for the open (as at start): the time to the first rows and to all rows, the heap's peak
// against the file's size and the resident set after it.
//
//   [ROUNDS=3] bench_cache [messages...]        (default: 50000 100000)

#include "bench/support/heap_peak.h"
#include "client/base/freed_memory.h"
#include "client/platform/platform.h"
#include "client/store/cache_file.h"
#include "client/store/mail_store.h"
#include "tests/support/await.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

#include <openssl/evp.h>
#include <simdjson.h>

#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::bench;

namespace {

// An in-memory SecureStore installed as the platform vault in main, so whatever the store keeps in
// the vault lives in this hash. Each operation completes before its first suspension.
class MemoryVault : public SecureStore {
public:
    QHash<QString, QString> values;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        auto found = values.constFind(key);
        co_return found == values.constEnd() ? std::nullopt : std::optional(*found);
    }
    QCoro::Task<> write(QString key, QString value) override {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        values.remove(key);
        co_return;
    }
};

const QString kArabic = QStringLiteral(
    "مرحبا، نرسل إليك ملخص الأسبوع مع المواعيد القادمة والتقارير المطلوبة قبل نهاية الشهر. ");
const QString kLatin = QStringLiteral(
    "Thanks for the notes from Tuesday; the revised figures are attached and the review moves "
    "to Thursday morning. Let me know if anything is missing before then. ");

// Appends the Arabic or Latin paragraph, chosen by seed modulo 3 with seed advancing each time,
// until the UTF-8 length reaches the target. Seed 0 targets 1000 bytes and starts with Arabic;
// seed 97 targets 1097 and starts with Latin. The result can overshoot by up to one paragraph.
QString bodyText(quint32 seed) {
    const int target = 1000 + int(seed % 2048); // 1 to 3 KB of UTF-8
    QString body;
    while (body.toUtf8().size() < target)
        body += (seed++ % 3 == 0) ? kArabic : kLatin;
    return body;
}

// A message shaped like the service's: 21 keys, ids above 2^53.
Record makeMessage(qint64 index, const QStringList& bodies) {
    // Every field derives from index, so a given count always builds the same messages. Index 0 is
    // unread, flagged, has HTML, attachments and a cc, and sits in "sent"; index 1 is read and has
    // none of these. received_at steps back 600 s per index.
    Record message;
    message.setInteger("id", 9007199254740993LL + index);
    message.setInteger("mailbox_id", 1 + index % 6);
    message.setText("address", QStringLiteral("box%1@tarnwick.test").arg(index % 6));
    message.setText("folder", index % 9 == 0 ? QStringLiteral("sent") : QStringLiteral("inbox"));
    message.setText("folder_name", QStringLiteral("Inbox"));
    message.setText("ref", QString::number(100000 + index));
    message.setText("thread", QStringLiteral("t-%1").arg(index / 3));
    message.setText("subject", QStringLiteral("Quarterly update %1 — التقرير").arg(index));
    message.setText("sender",
                    QStringLiteral("Layla Haddad <layla.%1@example.org>").arg(index % 500));
    message.setText("recipients",
                    QStringLiteral("You <me@tarnwick.test>, Team <team@example.org>"));
    message.setText("cc", index % 4 ? QString() : QStringLiteral("Omar <omar@example.org>"));
    const QString& body = bodies[int(index % bodies.size())];
    message.setText("preview", body.left(140));
    message.setText("body", body);
    message.setBool("has_html", index % 2 == 0);
    message.setBool("has_attachments", index % 7 == 0);
    message.setText(
        "received_at",
        QDateTime::fromSecsSinceEpoch(1700000000 - index * 600, Qt::UTC).toString(Qt::ISODate));
    message.setBool("is_read", index % 3 != 0);
    message.setBool("flagged", index % 11 == 0);
    message.setNull("snoozed_until");
    message.setNested("labels", "[\"work\",\"reports\"]");
    message.setInteger("size", 2048 + index % 4096);
    return message;
}

double milliseconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Touches every value of a parsed JSON document, as any real reader must.
size_t touch(simdjson::dom::element element) {
    switch (element.type()) {
    case simdjson::dom::element_type::ARRAY: {
        size_t sum = 0;
        for (auto item : simdjson::dom::array(element))
            sum += touch(item);
        return sum;
    }
    case simdjson::dom::element_type::OBJECT: {
        size_t sum = 0;
        for (auto field : simdjson::dom::object(element))
            sum += field.key.size() + touch(field.value);
        return sum;
    }
    case simdjson::dom::element_type::STRING:
        return std::string_view(element).size();
    case simdjson::dom::element_type::INT64:
        return size_t(int64_t(element));
    default:
        return 1;
    }
}

// AES-256-GCM over the plaintext, then a full simdjson parse of it.
double rawWork(const QByteArray& plaintext) {
    // The buffers, the padded copy and the parser are built before the timer starts, so the figure
    // covers only encryption, parse and traversal. The key and nonce are fixed filler, since only
    // the cost is measured.
    QByteArray key(32, 'k'), nonce(12, 'n'), out(plaintext.size(), Qt::Uninitialized);
    simdjson::padded_string padded(plaintext.constData(), size_t(plaintext.size()));
    simdjson::dom::parser parser;
    QElapsedTimer timer;
    timer.start();
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(nonce.constData()));
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &length,
                      reinterpret_cast<const unsigned char*>(plaintext.constData()),
                      int(plaintext.size()));
    EVP_CIPHER_CTX_free(context);
    simdjson::dom::element root = parser.parse(padded);
    // Storing into a volatile keeps the traversal from being removed as dead code.
    volatile size_t sink = touch(root);
    (void)sink;
    return milliseconds(timer);
}

// Per count: single write figures, open series with one entry per round, the file size, and the
// row count at the first storeChanged of the last open.
struct Figures {
    double writeMs = 0, longestPauseMs = 0, rawMs = 0;
    std::vector<double> firstRowsMs, allRowsMs, heapPeakMB, heldMB, rssMB;
    qint64 fileBytes = 0;
    std::size_t firstRows = 0;
};

double toMB(std::size_t bytes) {
    return double(bytes) / double(1 << 20);
}

// Opens the file the way the app does at start and records when the first rows were there,
// when all were, the heap's peak above what was held before, and the resident set after.
void measureOpen(int count, Figures& figures) {
    // runs before the baseline is read and the peak is reset, so both heap figures are relative to
    // the state just before this open.
    returnFreedMemory();
    const std::size_t heapBefore = heapInUse();
    resetHeapPeak();
    MailStore reopened;
    QElapsedTimer timer;
    double firstMs = -1;
    // Only the first storeChanged is used: its time and the message count at that moment become
    // the first-rows figures, and later emissions are ignored.
    QObject::connect(&reopened, &MailStore::storeChanged, [&] {
        if (firstMs < 0) {
            firstMs = milliseconds(timer);
            figures.firstRows = reopened.messages.size();
        }
    });
    timer.start();
    // Blocks on the open for up to 600 s; the timer started just before, so allRowsMs covers the
    // whole load.
    testing::await(reopened.loadCache(), 600000);
    figures.allRowsMs.push_back(milliseconds(timer));
    figures.firstRowsMs.push_back(firstMs);
    figures.heapPeakMB.push_back(toMB(heapPeak() - heapBefore));
    figures.heldMB.push_back(toMB(heapInUse() - heapBefore));
    figures.rssMB.push_back(toMB(residentBytes()));
    // A wrong count or any status message is reported, but the round's figures are still kept.
    if (reopened.messages.size() != size_t(count) || !reopened.statusMessage.isEmpty())
        std::fprintf(stderr, "the cache did not open as written\n");
    // The finished open's result is released with its watcher, later, on the event loop; do it
    // now, so that its records are not counted in the next round.
    QObject::disconnect(&reopened, nullptr, nullptr, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Builds count messages once, times one saveCache while a 1 ms heartbeat runs, then opens the
// written file once per round. The writing store and bodies go out of scope before the opens, so
// the opens run without them held.
Figures measure(int count, int rounds) {
    Figures figures;
    QString path;
    RecordList written;
    {
        QStringList bodies;
        // Builds 64 distinct bodies from seeds 0, 97, 194, …, which messages share by index modulo
        // 64.
        for (quint32 seed = 0; seed < 64; ++seed)
            bodies << bodyText(seed * 97);
        MailStore store;
        store.messages.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            store.messages.push_back(makeMessage(i, bodies));

        QElapsedTimer ticks, timer;
        double longest = 0;
        QTimer heartbeat;
        heartbeat.setInterval(1);
        // Timeouts fire only when the event loop runs, so the largest gap between them is the
        // longest stretch the write kept this thread from its loop.
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longest = std::max(longest, milliseconds(ticks));
            ticks.restart();
        });
        heartbeat.start();
        ticks.start();
        timer.start();
        testing::await(store.saveCache(), 600000);
        figures.writeMs = milliseconds(timer);
        heartbeat.stop();
        // Includes the gap after the last tick, so a pause lasting to the end of the write still
        // counts.
        figures.longestPauseMs = std::max(longest, milliseconds(ticks));
        path = store.cacheFile();
        figures.fileBytes = QFileInfo(path).size();
        // The raw comparison wraps the same message JSON with empty box and draft arrays. This
        // plaintext is built here, not read back from the file.
        QByteArray plaintext = QByteArray("{\"boxes\":[],\"messages\":") +
                               toJsonText(store.messages) + ",\"drafts\":[]}";
        figures.rawMs = rawWork(plaintext);
    }
    for (int round = 0; round < rounds; ++round)
        measureOpen(count, figures);
    return figures;
}

// Upper median, as in spread; needs at least one value.
double middle(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// "median (lowest to highest)"
QByteArray spread(std::vector<double> values, const char* format = "%.0f") {
    std::sort(values.begin(), values.end());
    auto text = [&](double value) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, format, value);
        return QByteArray(buffer);
    };
    return text(values[values.size() / 2]) + " (" + text(values.front()) + "-" +
           text(values.back()) + ")";
}

} // namespace

int main(int argc, char* argv[]) {
    // XDG_DATA_HOME points at a temporary directory and the vault is replaced before any store
    // exists, so runs use neither the user's data directory nor the default vault.
    QCoreApplication app(argc, argv);
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    platform().vault = std::make_shared<MemoryVault>();
    QList<int> counts;
    // Each argument is a message count; an argument that is not a number becomes 0.
    for (int i = 1; i < argc; ++i)
        counts << QByteArray(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {50000, 100000};
    // ROUNDS takes effect only as a positive integer; if it is unset, 0 or unparsable, 3 is used.
    const int rounds =
        qEnvironmentVariableIntValue("ROUNDS") > 0 ? qEnvironmentVariableIntValue("ROUNDS") : 3;
    std::printf("GLIBC_TUNABLES=%s, %d opens each, warm file; medians (ranges)\n",
                qgetenv("GLIBC_TUNABLES").constData(), rounds);
    for (int count : counts) {
        Figures f = measure(count, rounds);
        const double fileMB = toMB(std::size_t(f.fileBytes));
        std::printf("%d messages, file %.1f MiB\n", count, fileMB);
        std::printf("  write %.0f ms (raw seal+parse %.0f ms), longest UI pause %.1f ms\n",
                    f.writeMs, f.rawMs, f.longestPauseMs);
        std::printf("  open: first %zu rows after %s ms, all rows after %s ms\n", f.firstRows,
                    spread(f.firstRowsMs).constData(), spread(f.allRowsMs).constData());
        // The peak-to-file ratio per round: a 150 MiB peak over a 100 MiB file gives 1.50, against
        // the goal of 1.5.
        std::vector<double> ratio;
        for (double peak : f.heapPeakMB)
            ratio.push_back(peak / fileMB);
        std::printf("  heap peak above the held %s MiB = %s x the file (goal < 1.5)\n",
                    spread(f.heapPeakMB).constData(), spread(ratio, "%.2f").constData());
        std::printf("  of which the records held after the open %s MiB (%.2f x the file)\n",
                    spread(f.heldMB).constData(), middle(f.heldMB) / fileMB);
        // This goal is computed from the file's own size, so a 100 MiB file gives 260 MiB.
        std::printf("  RSS after open %s MiB (goal <= 2 x plaintext + 60 = %.0f MiB)\n",
                    spread(f.rssMB).constData(), 2 * fileMB + 60);
        std::fflush(stdout);
    }
    return 0;
}
