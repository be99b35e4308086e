#pragma once

// Heap figures of the whole process for benchmarks: every malloc, free and their relatives
// are counted (the bench links heap_peak.cpp, which stands in for the C library's), so the
// figures include Qt's buffers and the parser's, not only C++ objects.

#include <cstddef>

namespace tarnwick::bench {

std::size_t heapInUse();     // bytes allocated and not yet freed
std::size_t heapPeak();      // the most heapInUse() has been since the last reset
void resetHeapPeak();        // the peak starts again from heapInUse()
std::size_t residentBytes(); // the process's resident set, from /proc

} // namespace tarnwick::bench
