#pragma once

namespace tarnwick {

// The home screen's arrangement for the width it is given.
enum class HomeLayout {
    Narrow, // below 720: list only (or the reader), slide-in sidebar, no search in the top bar
    Medium, // 720 to 1079: list and reader, slide-in sidebar
    Wide,   // 1080 and above: fixed sidebar, list and reader
};

HomeLayout homeLayoutFor(int width);

// The message list's width in the medium and wide layouts: 30 % of the width, 320 to 400.
int listWidthFor(int width);

inline constexpr int wideSidebarWidth = 248;
inline constexpr int slideInSidebarWidth = 280;
inline constexpr int topBarHeight = 50;

} // namespace tarnwick
