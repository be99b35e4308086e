// Writes and opens the sealed mail cache of a large account and compares both with the raw
// work on the same bytes: AES-256-GCM over them plus a simdjson parse that touches every
// value. Also measures the longest pause of a 1 ms timer on the UI thread during a write.
//
//   bench_cache [messages...]        (default: 50000 100000)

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

namespace {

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

QString bodyText(quint32 seed) {
    const int target = 1000 + int(seed % 2048); // 1 to 3 KB of UTF-8
    QString body;
    while (body.toUtf8().size() < target)
        body += (seed++ % 3 == 0) ? kArabic : kLatin;
    return body;
}

// A message shaped like the service's: 21 keys, ids above 2^53.
Record makeMessage(qint64 index, const QStringList& bodies) {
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
    volatile size_t sink = touch(root);
    (void)sink;
    return milliseconds(timer);
}

struct Figures {
    double writeMs = 0, openMs = 0, rawMs = 0, longestPauseMs = 0;
    qint64 fileBytes = 0;
};

Figures measure(int count) {
    QStringList bodies;
    for (quint32 seed = 0; seed < 64; ++seed)
        bodies << bodyText(seed * 97);
    MailStore store;
    store.messages.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        store.messages.push_back(makeMessage(i, bodies));

    Figures figures;
    QElapsedTimer ticks, timer;
    double longest = 0;
    QTimer heartbeat;
    heartbeat.setInterval(1);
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
    figures.longestPauseMs = std::max(longest, milliseconds(ticks));

    const QString path = store.cacheFile();
    figures.fileBytes = QFileInfo(path).size();
    MailStore reopened;
    timer.restart();
    testing::await(reopened.loadCache(), 600000);
    figures.openMs = milliseconds(timer);
    if (reopened.messages.size() != size_t(count) || !reopened.statusMessage.isEmpty())
        std::fprintf(stderr, "the cache did not open as written\n");

    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray key = QByteArray::fromBase64(
        static_cast<MemoryVault&>(MailStore::vault()).values.value("cache_key").toLatin1());
    auto snapshot = openCacheFile(path, key); // warm the same pages once, then time raw work
    (void)snapshot;
    QByteArray plaintext = QByteArray("{\"boxes\":[],\"messages\":") +
                           toJsonText(reopened.messages) + ",\"drafts\":[]}";
    figures.rawMs = rawWork(plaintext);
    // The finished open's result is released with its watcher, later, on the event loop; do it
    // now, so that freeing this round's records is not counted as a pause of the next write.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return figures;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    platform().vault = std::make_shared<MemoryVault>();
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QByteArray(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {50000, 100000};
    std::printf("GLIBC_TUNABLES=%s\n", qgetenv("GLIBC_TUNABLES").constData());
    std::printf("%9s %9s %9s %9s %9s %11s %10s %16s\n", "messages", "file MB", "write ms",
                "open ms", "raw ms", "write/raw", "open/raw", "longest UI ms");
    for (int count : counts) {
        Figures f = measure(count);
        std::printf("%9d %9.1f %9.0f %9.0f %9.0f %11.2f %10.2f %16.1f\n", count,
                    double(f.fileBytes) / 1e6, f.writeMs, f.openMs, f.rawMs, f.writeMs / f.rawMs,
                    f.openMs / f.rawMs, f.longestPauseMs);
        std::fflush(stdout);
    }
    return 0;
}
