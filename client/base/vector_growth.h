#pragma once

#include <vector>

namespace tarnwick {

// Makes room for `more` elements, growing by a sixteenth rather than the standard doubling. The
// lists that hold every message (or a handle to each) are large and grow a few records at a
// time, as mail arrives, so doubling would leave most of a large buffer unused for good.
template <typename T> void growBy(std::vector<T>& list, size_t more) {
    if (list.size() + more > list.capacity())
        list.reserve(list.size() + more + list.size() / 16);
}

} // namespace tarnwick
