#pragma once

#include "client/widgets/icons.h"

namespace tarnwick::organize_icons {

// Glyphs of the app's icon font that only summaries and translation use, by their code points.
inline constexpr Icon sparkle = Icon(0xe65f);
inline constexpr Icon translate = Icon(0xe8e2);
inline constexpr Icon star = Icon(0xe838);
inline constexpr Icon starOutline = Icon(0xe83a);
inline constexpr Icon dropDown = Icon(0xe5c5);

} // namespace tarnwick::organize_icons
