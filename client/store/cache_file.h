#pragma once

#include "client/base/record.h"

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

// Seals a plaintext into file bytes: a fresh nonce, the tag, the ciphertext. Runs on a worker.
QByteArray sealCache(QByteArray key, QByteArray plaintext);

// Opens file bytes sealed under `key` into a snapshot; nullopt when the bytes are short,
// were sealed under another key, were changed, or do not hold a JSON map of lists of maps.
// Runs on a worker.
std::optional<CacheSnapshot> openCache(QByteArray file, QByteArray key);

// Reads and opens the file at `path`; null when it cannot be read or opened. Runs on a worker.
std::shared_ptr<const CacheSnapshot> openCacheFile(QString path, QByteArray key);

// Writes a sealed cache file piece by piece while its plaintext is still being built, so the
// whole plaintext is never held at once. The pieces go to `path` + ".tmp": the nonce and a
// placeholder for the tag first, then each piece encrypted in place; `finish` puts the tag
// over its placeholder, flushes the file to the disk and renames it over `path`, so the
// previous file stays whole until then. Runs on a worker, one call at a time (replacing a
// large file frees its blocks, which can take a good part of a second); a failure makes
// every later call a no-op, removes the ".tmp" file and makes `finish` false.
class CacheFileSealer {
public:
    CacheFileSealer(QByteArray key, QString path);
    ~CacheFileSealer();
    CacheFileSealer(const CacheFileSealer&) = delete;
    CacheFileSealer& operator=(const CacheFileSealer&) = delete;

    void append(QByteArray& piece); // the piece is left encrypted
    bool finish();

private:
    struct State;
    std::unique_ptr<State> d;
};

// Fresh random bytes from the operating system's secure source.
QByteArray secureRandomBytes(qsizetype count);

} // namespace tarnwick
