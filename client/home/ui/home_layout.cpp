/*
 * Maps the window's width to one of three layouts, and to the message list's width.
 */
#include "client/home/ui/home_layout.h"

#include <algorithm>

namespace tarnwick {

HomeLayout homeLayoutFor(int width) {
    if (width < 720)
        return HomeLayout::Narrow;
    if (width < 1080)
        return HomeLayout::Medium;
    return HomeLayout::Wide;
}

int listWidthFor(int width) {
    // Integer arithmetic with a clamp: a width of 1200 gives 360; 900 gives 270, raised to 320;
    // 1500 gives 450, lowered to 400.
    return std::clamp(width * 3 / 10, 320, 400);
}

} // namespace tarnwick
