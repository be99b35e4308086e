#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace tarnwick {

// Copies UTF-16 text into a fixed-size, zero-terminated field of a system structure. Text
// that does not fit is cut, never in the middle of a surrogate pair: half a character would
// show as a replacement box.
template <std::size_t Capacity>
void copyTruncated(std::wstring_view text, wchar_t (&field)[Capacity]) noexcept {
    static_assert(Capacity > 0);
    std::size_t length = std::min(text.size(), Capacity - 1);
    const bool cut = length < text.size();
    if (cut && length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    std::copy_n(text.data(), length, field);
    field[length] = L'\0';
}

} // namespace tarnwick
