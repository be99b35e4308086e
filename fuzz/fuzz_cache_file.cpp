// Opens any bytes as a sealed cache file under a fixed key, and, so that the parser behind
// the authentication is reached too, any bytes sealed under that key as the file's plaintext.
// The first byte chooses which.
#include "client/store/cache_file.h"
#include "fuzz/fuzz_input.h"

#include <simdjson.h>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArray key(cacheLayout::keySize, 'k');
    const QByteArray input = fuzzing::bytesOf(data + 1, size - 1);
    QByteArray file = data[0] % 2 ? sealCache(key, input) : input;
    file.reserve(file.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    if (std::optional<CacheSnapshot> snapshot = openCache(std::move(file), key)) {
        // What was read must be writable again.
        toJsonText(snapshot->boxes);
        toJsonText(snapshot->messages);
        toJsonText(snapshot->drafts);
    }
    return 0;
}
