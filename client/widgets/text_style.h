#pragma once

#include "client/theme/palette.h"

#include <QWidget>

namespace tarnwick {

enum class TextWeight { Regular, Medium, Bold };

// Gives a label the text colour and font of its role in the reader.
void styleText(QWidget* widget, Argb colour, qreal pixelSize,
               TextWeight weight = TextWeight::Regular);

} // namespace tarnwick
