#include "client/base/freed_memory.h"

#include <cstddef> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarnwick {
namespace {

// Below this, buffers come from the heap: the lists of record handles a change copies (16 bytes
// a message) stay there at 50,000 messages, where mapping each anew would cost page faults.
constexpr int kOwnMappingFrom = 1 << 20;

} // namespace

void returnFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void returnLargeBuffersWhenFreed() {
#if defined(__GLIBC__)
    ::mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
#endif
}

} // namespace tarnwick
