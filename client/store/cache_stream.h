#pragma once

#include "client/store/cache_file.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>

namespace tarnwick {

// Opens a sealed cache file in steps, so that the newest messages can show before the rest
// of the file is parsed, and without ever holding the whole plaintext or one parse of all of
// it in memory.
//
// `authenticate` reads the file through once and checks its tag; nothing is parsed before
// that. The reading steps then decrypt the file again piece by piece and parse it as a stream:
// each list's records are found by a small scanner and parsed in batches. The tag is checked
// again at the end of the second reading, so a file changed in between fails too.
//
// Runs on a worker, one call at a time.
class CacheStream {
public:
    CacheStream(std::unique_ptr<QIODevice> source, QByteArray key);
    ~CacheStream();
    CacheStream(const CacheStream&) = delete;
    CacheStream& operator=(const CacheStream&) = delete;

    // False when the file is short, was sealed under another key or was changed.
    bool authenticate();
    // Parses on until the mailboxes are complete and `count` messages are in (or the file
    // ends); false when the plaintext is damaged.
    bool readFirst(qsizetype count);
    // Parses the rest; false when the plaintext is damaged or the file changed.
    bool readRest();
    // True once the whole file has been read (a small one is, after `readFirst`).
    bool complete() const;
    // What has been read so far; complete after `readRest`.
    const CacheSnapshot& snapshot() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// The number of messages that fill the first screen, and some more.
inline constexpr qsizetype kFirstScreenMessages = 500;

// Opens the file at `path` and reads its first screen; null when it cannot be read, is not
// authentic or its start is damaged. Runs on a worker.
std::shared_ptr<CacheStream> openCacheStream(QString path, QByteArray key);

} // namespace tarnwick
