/*
 * Replaces the C library's allocation entry points, each forwarding to its __libc_ counterpart.
 * Every block handed out adds its usable size to a running total, and every block released
 * subtracts it. A high-water mark follows that total and is read and reset through the heap_peak.h
 * functions.
 */
#include "bench/support/heap_peak.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> peak{0};

void* added(void* pointer) {
    if (!pointer)
        return pointer;
    // fetch_add returns the total before the addition, so the size is added once more: 100 bytes
    // in use plus a 24-byte block gives 124.
    const std::size_t now =
        inUse.fetch_add(malloc_usable_size(pointer)) + malloc_usable_size(pointer);
    std::size_t seen = peak.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads seen, so the loop ends once peak is at least now.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return pointer;
}

void removed(void* pointer) {
    if (pointer)
        inUse.fetch_sub(malloc_usable_size(pointer));
}

} // namespace

extern "C" {

void* malloc(size_t size) {
    return added(__libc_malloc(size));
}

void* calloc(size_t count, size_t size) {
    return added(__libc_calloc(count, size));
}

void* realloc(void* pointer, size_t size) {
    // The old block is uncounted before the call, since realloc may release it; the returned block
    // is counted as new.
    removed(pointer);
    return added(__libc_realloc(pointer, size));
}

void free(void* pointer) {
    removed(pointer);
    __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size) {
    return added(__libc_memalign(alignment, size));
}

void* aligned_alloc(size_t alignment, size_t size) {
    return added(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    void* pointer = added(__libc_memalign(alignment, size));
    if (!pointer)
        return 12; // ENOMEM
    *out = pointer;
    return 0;
}

} // extern "C"

namespace tarnwick::bench {

std::size_t heapInUse() {
    return inUse.load();
}

std::size_t heapPeak() {
    return peak.load();
}

void resetHeapPeak() {
    peak.store(inUse.load());
}

std::size_t residentBytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    std::size_t kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            std::sscanf(line + 6, "%zu", &kib);
    std::fclose(status);
    // VmRSS is reported in kB; if the line is missing, kib stays 0.
    return kib * 1024;
}

} // namespace tarnwick::bench
