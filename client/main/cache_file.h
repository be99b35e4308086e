#pragma once

#include "client/main/record.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tarnwick {

// A sealed cache file is the 12-byte nonce, the 16-byte authentication tag, then the
// AES-256-GCM ciphertext of the snapshot's JSON. The version lives in the file name.
namespace cacheLayout {
inline constexpr qsizetype nonceSize = 12;
inline constexpr qsizetype tagSize = 16;
inline constexpr qsizetype headerSize = nonceSize + tagSize;
inline constexpr qsizetype keySize = 32;
} // namespace cacheLayout

// The mail kept on the device: what the cache file holds.
struct CacheSnapshot {
    RecordList boxes;
    RecordList messages;
    RecordList drafts;
};

// The cache file could not be written; the previous file is still in place.
class CacheWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Seals `framed` in place: its first headerSize bytes are reserved for the nonce and tag and
// the rest is the plaintext. Returns the file bytes (the same buffer). Runs on a worker.
QByteArray _sealCache(QByteArray key, QByteArray framed);

// Opens file bytes sealed under `key` into a snapshot; nullopt when the bytes are short,
// were sealed under another key, were changed, or do not hold a JSON map of lists of maps.
// The buffer must have simdjson's padding of spare capacity behind its end (see
// readCacheBytes). Runs on a worker.
std::optional<CacheSnapshot> _openCache(QByteArray file, QByteArray key);

// Reads a whole file into a buffer with parser padding behind its end; nullopt when the file
// cannot be read.
std::optional<QByteArray> readCacheBytes(const QString& path);

// Writes `bytes` to `path`, flushed to the disk, so that a rename makes it durable.
// Throws CacheWriteError.
void writeDurably(const QString& path, const QByteArray& bytes);

// The two jobs of the background worker; they take and return plain values only.
// Reads and opens the file at `path`; null when it cannot be read or opened.
std::shared_ptr<const CacheSnapshot> openCacheFile(QString path, QByteArray key);
// Seals `framed` (see _sealCache) and writes it durably to `path`; false when that failed.
bool sealToFile(QByteArray key, QByteArray framed, QString path);

// Fresh random bytes from the operating system's secure source.
QByteArray secureRandomBytes(qsizetype count);

} // namespace tarnwick
