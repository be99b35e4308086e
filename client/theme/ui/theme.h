#pragma once

#include "client/theme/palette.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QPushButton;
class QFrame;
class QWidget;

namespace tarnwick {

// A palette colour as a QColor (keeps the alpha channel, unlike QColor(QRgb)).
inline QColor themeColor(Argb argb) {
    return QColor::fromRgba(argb);
}
QColor withAlpha(Argb argb, qreal opacity);

// The toolkit theme of one brightness: the widget palette and the application style sheet.
struct Theme {
    Brightness brightness;
    QPalette palette;
    QString styleSheet;
};

// Builds the theme for `brightness` and makes its palette the current one.
Theme tarnwickTheme(Brightness brightness);

// Builds the theme and installs it on the running application; every open window restyles.
void applyTheme(Brightness brightness);

// A font of the platform's family at a size in logical pixels.
enum class Weight { Regular, Medium, SemiBold, Bold };
QFont uiFont(qreal pixelSize, Weight weight = Weight::Regular);

// The look of a push button; the style sheet gives each kind its colours and shape.
enum class ButtonKind { Filled, Outlined, Text };
void setButtonKind(QPushButton* button, ButtonKind kind);

// A 1-pixel divider in the line colour.
QFrame* makeDivider(Qt::Orientation orientation, QWidget* parent);

// How long the mouse must rest on a widget before its tooltip shows; the default is 500 ms.
void setTooltipDelay(QWidget* widget, int milliseconds);

} // namespace tarnwick
