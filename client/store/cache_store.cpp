#include "client/store/cache_store.h"
#include "client/base/json_keys.h"

#include "client/base/async.h"
#include "client/base/freed_memory.h"
#include "client/base/vault_keys.h"
#include "client/platform/secure_store.h"
#include "client/store/cache_file.h"
#include "client/store/cache_stream.h"
#include "client/store/mail_store.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent>

namespace tarnwick {
namespace {

using namespace std::chrono_literals;

const QString kLegacyFile = QStringLiteral("mail-cache.v1");
const QString kProductionFile = QStringLiteral("mail-cache.production.v1");

// Building the plaintext runs on the UI thread (the records are shared with the screens and
// may change at any moment), so it hands the event loop a turn this often.
constexpr auto kSliceBudget = 8ms;
// The plaintext goes to the worker in pieces of about this size, which it seals and writes
// while the next piece is built. Two buffers take turns, so no fresh memory is touched.
constexpr qsizetype kPieceBytes = 4 << 20;
// Room for a piece plus the record that takes it past kPieceBytes.
constexpr qsizetype kBufferBytes = kPieceBytes + kPieceBytes / 4;

// Fetched HTML bodies never go into the file; a draft's own HTML does.
enum class HtmlBodies { Keep, Drop };

// Streams the snapshot's JSON to a CacheFileSealer on the worker.
class PlaintextStream {
public:
    explicit PlaintextStream(std::shared_ptr<CacheFileSealer> sealer)
        : m_sealer(std::move(sealer)) {
        m_out.reserve(kBufferBytes);
        m_out.append('{');
    }

    QCoro::Task<> list(const char* name, const RecordList& records, HtmlBodies html) {
        if (m_listsBegun++ > 0)
            m_out.append(',');
        m_out.append('"').append(name).append("\":[");
        QElapsedTimer slice;
        slice.start();
        const Key& htmlKey = jsonKeys::html;
        for (size_t i = 0; i < records.size(); ++i) {
            if (i)
                m_out.append(',');
            const Record& record = records[i];
            if (html == HtmlBodies::Drop && record.contains(htmlKey)) {
                Record stored = record.copy();
                stored.remove(htmlKey);
                stored.writeJson(m_out);
            } else {
                record.writeJson(m_out);
            }
            if (m_out.size() >= kPieceBytes)
                co_await handOver();
            if (i % 64 == 63 && slice.elapsed() > kSliceBudget.count()) {
                co_await QCoro::sleepFor(0ms);
                slice.restart();
            }
        }
        m_out.append(']');
    }

    // Hands over the rest and has the worker finish the file and put it in place; false when
    // writing failed.
    QCoro::Task<bool> finish() {
        m_out.append('}');
        co_await handOver();
        co_await m_sealing;
        std::shared_ptr<CacheFileSealer> sealer = m_sealer;
        auto finishing = [sealer] { return sealer->finish(); };
        QFuture<bool> finished = QtConcurrent::run(finishing);
        const bool written = co_await finished;
        co_return written;
    }

private:
    // Waits for the piece before (the sealer takes one call at a time), then passes this one.
    QCoro::Task<> handOver() {
        QByteArray spare;
        if (m_sealing.isValid()) {
            spare = co_await m_sealing;
            m_sealing = {}; // drops the future's copy, so the buffer is ours to reuse
        }
        spare.resize(0);
        std::shared_ptr<CacheFileSealer> sealer = m_sealer;
        m_sealing = QtConcurrent::run(
            [sealer](QByteArray piece) {
                sealer->append(piece);
                return piece;
            },
            std::exchange(m_out, std::move(spare)));
        if (m_out.capacity() < kBufferBytes)
            m_out.reserve(kBufferBytes);
    }

    std::shared_ptr<CacheFileSealer> m_sealer;
    QByteArray m_out;
    QFuture<QByteArray> m_sealing;
    int m_listsBegun = 0;
};

// Puts what has been read of the file in place. The first rows stay the same objects when
// the rest arrives, so whatever was done to them meanwhile is kept.
void takeSnapshot(MailStore& store, const CacheSnapshot& snapshot) {
    store.boxes = snapshot.boxes;
    store.messages = snapshot.messages;
    store.drafts = snapshot.drafts;
}

QString vaultKeyOf(Profile profile, const QString& name) {
    return profile == Profile::Production ? vaultKeys::productionPrefix + name : name;
}

} // namespace

Profile MailStore::activeProfile() const {
    return production ? Profile::Production : Profile::Legacy;
}

QString MailStore::cacheFile() const {
    return cacheFile(activeProfile());
}

QString MailStore::cacheFile(Profile profile) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder + u'/' + (profile == Profile::Production ? kProductionFile : kLegacyFile);
}

QCoro::Task<QByteArray> MailStore::cacheKey(Profile profile) {
    const QString name = vaultKeyOf(profile, vaultKeys::cacheKey);
    if (auto held = m_cacheWriter.keys.constFind(name); held != m_cacheWriter.keys.constEnd())
        co_return *held;
    std::optional<QString> stored = co_await vault().read(name);
    QByteArray key;
    if (stored) {
        key = QByteArray::fromBase64(stored->toLatin1());
    } else {
        key = secureRandomBytes(cacheLayout::keySize);
        co_await vault().write(name, QString::fromLatin1(key.toBase64()));
    }
    m_cacheWriter.keys.insert(name, key);
    co_return key;
}

QCoro::Task<> MailStore::forgetCacheKey() {
    const QString name = profileKey(vaultKeys::cacheKey);
    m_cacheWriter.keys.remove(name);
    co_await vault().remove(name);
}

QCoro::Task<> MailStore::loadCache() {
    m_cacheWriter.fileCurrent = false;
    const QFileInfo file(cacheFile());
    if (!file.exists())
        co_return;
    // What a damaged file leaves in place, even when its first rows were shown already.
    const RecordList keptBoxes = boxes, keptMessages = messages, keptDrafts = drafts;
    const bool keptOffline = offline;
    try {
        if (file.size() < cacheLayout::headerSize)
            throw std::runtime_error("Short cache file");
        QByteArray key = co_await cacheKey(activeProfile());
        std::shared_ptr<CacheStream> stream =
            co_await QtConcurrent::run(&openCacheStream, file.filePath(), key);
        if (!stream)
            throw std::runtime_error("unreadable cache file");
        takeSnapshot(*this, stream->snapshot());
        offline = true;
        if (!stream->complete())
            co_await readRestOfCache(stream);
        m_cacheWriter.fileCurrent = true;
    } catch (...) {
        boxes = keptBoxes;
        messages = keptMessages;
        drafts = keptDrafts;
        offline = keptOffline;
        statusMessage = texts::cacheUnreadable;
    }
    returnFreedMemory();
}

QCoro::Task<> MailStore::readRestOfCache(std::shared_ptr<CacheStream> stream) {
    changed(); // the newest messages show while the rest is read
    // Meanwhile syncs, refreshes and cache writes wait: each would work on, or write, a list
    // that is not complete yet. A refresh asked for now is dropped, as behind any sync.
    ++m_chains.pendingSyncs;
    struct Finished {
        MailStore* store;
        ~Finished() { --store->m_chains.pendingSyncs; }
    } finished{this};
    // Each step is a named closure: g++ 12 destroys the captures of a lambda written inside a
    // co_await expression twice, which released the stream once too often.
    auto readRest = [stream]() -> QCoro::Task<bool> {
        auto readOnWorker = [stream] { return stream->readRest(); };
        const bool read = co_await QtConcurrent::run(readOnWorker);
        co_return read;
    };
    auto readInChains = [this, readRest]() -> QCoro::Task<bool> {
        const bool inner = co_await m_chains.cacheWrites.run(readRest);
        co_return inner;
    };
    const bool read = co_await m_chains.syncChain.run(readInChains);
    if (!read)
        throw std::runtime_error("unreadable cache file");
    takeSnapshot(*this, stream->snapshot());
}

QCoro::Task<> MailStore::saveCache() {
    if (!persistCache)
        co_return;
    m_cacheWriter.cacheDirty = true;
    m_cacheWriter.fileCurrent = false;
    std::shared_ptr<CacheFlush> flush = m_cacheWriter.cacheFlush;
    if (!flush) {
        flush = m_cacheWriter.cacheFlush = std::make_shared<CacheFlush>();
        detach(flushCache());
    }
    co_await flush->done;
    if (flush->failure)
        std::rethrow_exception(flush->failure);
}

QCoro::Task<> MailStore::flushCache() {
    std::shared_ptr<CacheFlush> flush = m_cacheWriter.cacheFlush;
    try {
        while (m_cacheWriter.cacheDirty) {
            m_cacheWriter.cacheDirty = false;
            co_await writeCache();
        }
        m_cacheWriter.fileCurrent = true;
    } catch (...) {
        flush->failure = std::current_exception();
    }
    if (m_cacheWriter.cacheFlush == flush)
        m_cacheWriter.cacheFlush.reset();
    flush->done.open();
}

QCoro::Task<> MailStore::writeCache() {
    // The whole write, not only its file operations, runs on the chain, so that whoever waits
    // for the chain (a profile switch, a sign-out) also waits for a write still being sealed.
    co_await m_chains.cacheWrites.run([this]() -> QCoro::Task<> {
        ++m_cacheWriter.writesBegun;
        const Profile profile = activeProfile();
        QByteArray key = co_await cacheKey(profile);
        const QString path = cacheFile(profile);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw CacheWriteError("cannot create the cache folder");
        RecordList heldBoxes = boxes, heldMessages = messages, heldDrafts = drafts;
        PlaintextStream plaintext(std::make_shared<CacheFileSealer>(std::move(key), path));
        co_await plaintext.list("boxes", heldBoxes, HtmlBodies::Keep);
        co_await plaintext.list("messages", heldMessages, HtmlBodies::Drop);
        co_await plaintext.list("drafts", heldDrafts, HtmlBodies::Keep);
        const bool written = co_await plaintext.finish();
        if (!written)
            throw CacheWriteError("cannot write the cache file");
    });
}

} // namespace tarnwick
