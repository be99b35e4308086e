#pragma once

#include "client/theme/palette.h"

#include <QString>

namespace tarnwick {

// The widget property that holds a widget's own tooltip delay in milliseconds.
inline constexpr const char* tooltipDelayProperty = "tarnwickTooltipDelay";

// A colour in style-sheet form, optionally at an opacity.
QString cssColor(Argb argb, qreal opacity = 1.0);

// The application style sheet: buttons, fields, menus, dialogs, tooltips, dividers and
// scroll bars in the palette's colours.
QString themeStyleSheet(const Palette& colours, Brightness brightness);

// Installs, once, the application style under the style sheet: Fusion, with the tooltip delays.
void installThemeStyle();

} // namespace tarnwick
