#pragma once

#include "client/widgets/icons.h"

namespace tarnwick::reader_icons {

// Glyphs of the app's icon font that only the reader uses, by their code points.
inline constexpr Icon reply = Icon(0xe15e);
inline constexpr Icon replyAll = Icon(0xe15f);
inline constexpr Icon forward = Icon(0xe154);
inline constexpr Icon more = Icon(0xe5d4);
inline constexpr Icon lock = Icon(0xe897);
inline constexpr Icon copy = Icon(0xe14d);
inline constexpr Icon move = Icon(0xe2c7);
inline constexpr Icon unsnooze = Icon(0xe857);
inline constexpr Icon conversation = Icon(0xe0bf);
inline constexpr Icon sentArrow = Icon(0xe0b2);     // up and right
inline constexpr Icon receivedArrow = Icon(0xe0b5); // down and left
inline constexpr Icon file = Icon(0xe24d);
inline constexpr Icon image = Icon(0xe3f4);
inline constexpr Icon pdf = Icon(0xe415);
inline constexpr Icon table = Icon(0xe265);

} // namespace tarnwick::reader_icons
