/*
 * Answers whether a fixed byte string occurs in a text, using the fastest search the processor
 * offers. Substring::isIn handles empty, too-long and one-byte needles itself. It hands longer
 * needles to a finder picked once per process: AVX2 when the CPU reports it, SSE2 otherwise on
 * x86-64, and memmem elsewhere. The vector finders test many start positions per step and pass the
 * unscanned end of the text to memmem.
 */
#include "client/search/substring.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tarnwick {
namespace {

bool viaMemmem(const char* text, size_t size, const char* needle, size_t length) {
    return memmem(text, size, needle, length) != nullptr;
}

#if defined(__x86_64__)

// Positions where the needle's first and last bytes both match, 16 at a time; only those are
// compared in full.
bool viaSse2(const char* text, size_t size, const char* needle, size_t length) {
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[length - 1]);
    size_t at = 0;
    // The loop runs only while a full 16-byte load from the last-byte position still fits. For
    // size 40 and length 5, blocks start at 0 and 16, and positions from 32 on go to memmem.
    for (; at + length - 1 + 16 <= size; at += 16) {
        const auto* starts = reinterpret_cast<const __m128i*>(text + at);
        const auto* ends = reinterpret_cast<const __m128i*>(text + at + length - 1);
        const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(first, _mm_loadu_si128(starts)),
                                           _mm_cmpeq_epi8(last, _mm_loadu_si128(ends)));
        for (unsigned mask = unsigned(_mm_movemask_epi8(hits)); mask; mask &= mask - 1) {
            const size_t start = at + size_t(__builtin_ctz(mask));
            // The first and last bytes already match, so only the length - 2 bytes between them
            // are compared; for a two-byte needle that is none.
            if (std::memcmp(text + start + 1, needle + 1, length - 2) == 0)
                return true;
        }
    }
    return viaMemmem(text + at, size - at, needle, length);
}

__attribute__((target("avx2"))) bool viaAvx2(const char* text, size_t size, const char* needle,
                                             size_t length) {
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[length - 1]);
    size_t at = 0;
    for (; at + length - 1 + 32 <= size; at += 32) {
        const auto* starts = reinterpret_cast<const __m256i*>(text + at);
        const auto* ends = reinterpret_cast<const __m256i*>(text + at + length - 1);
        const __m256i hits = _mm256_and_si256(_mm256_cmpeq_epi8(first, _mm256_loadu_si256(starts)),
                                              _mm256_cmpeq_epi8(last, _mm256_loadu_si256(ends)));
        for (auto mask = unsigned(_mm256_movemask_epi8(hits)); mask; mask &= mask - 1) {
            const size_t start = at + size_t(__builtin_ctz(mask));
            if (std::memcmp(text + start + 1, needle + 1, length - 2) == 0)
                return true;
        }
    }
    return viaMemmem(text + at, size - at, needle, length);
}

using Finder = bool (*)(const char*, size_t, const char*, size_t);

Finder bestFinder() {
    // Checked on the first call only; later calls reuse the stored pointer.
    static const Finder finder = __builtin_cpu_supports("avx2") ? viaAvx2 : viaSse2;
    return finder;
}

#else

using Finder = bool (*)(const char*, size_t, const char*, size_t);
Finder bestFinder() {
    return viaMemmem;
}

#endif

} // namespace

bool Substring::isIn(QByteArrayView haystack) const {
    const auto length = size_t(m_needle.size());
    const auto size = size_t(haystack.size());
    if (length == 0)
        return true;
    if (length > size)
        return false;
    // A one-byte needle goes to memchr, because the finders compare length - 2 bytes and need a
    // length of at least two.
    if (length == 1)
        return std::memchr(haystack.data(), m_needle[0], size) != nullptr;
    return bestFinder()(haystack.data(), size, m_needle.constData(), length);
}

} // namespace tarnwick
