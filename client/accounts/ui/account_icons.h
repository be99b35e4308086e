#pragma once

#include "client/widgets/icons.h"

namespace tarnwick::account_icons {

// Glyphs of the app's icon font that only the account screens use, by their code points.
inline constexpr Icon showPassword = Icon(0xe8f4);
inline constexpr Icon hidePassword = Icon(0xe8f5);
inline constexpr Icon addCircle = Icon(0xe148);
inline constexpr Icon openInBrowser = Icon(0xe89d);
inline constexpr Icon manageAccount = Icon(0xf02e);
inline constexpr Icon privacy = Icon(0xf0dc);

} // namespace tarnwick::account_icons
