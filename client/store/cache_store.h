#pragma once

#include "client/base/chain.h"

#include <exception>

namespace tarnwick {

// One run of the cache writer: everyone who asked for a save during it waits on `done` and
// shares its outcome.
struct CacheFlush {
    Gate done;
    std::exception_ptr failure;
};

namespace texts {
inline const QString cacheUnreadable =
    QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Saved mail on this device could not be opened."));
} // namespace texts

} // namespace tarnwick
