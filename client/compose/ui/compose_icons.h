#pragma once

#include "client/widgets/icons.h"

namespace tarnwick::compose_icons {

// Glyphs of the app's icon font that only the compose window uses, by their code points.
inline constexpr Icon sendLater = Icon(0xe8b5); // a clock
inline constexpr Icon attach = Icon(0xe226);
inline constexpr Icon saveAndClose = Icon(0xe161); // a floppy disk
inline constexpr Icon undo = Icon(0xe166);
inline constexpr Icon redo = Icon(0xe15a);
inline constexpr Icon bold = Icon(0xe238);
inline constexpr Icon italic = Icon(0xe23f);
inline constexpr Icon underline = Icon(0xe249);
inline constexpr Icon strikethrough = Icon(0xe246);
inline constexpr Icon clearFormatting = Icon(0xe239);
inline constexpr Icon numberedList = Icon(0xe242);
inline constexpr Icon bulletedList = Icon(0xe241);
inline constexpr Icon link = Icon(0xe157);
inline constexpr Icon schedule = Icon(0xe8b5);

} // namespace tarnwick::compose_icons
