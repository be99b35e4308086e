#pragma once

#include <QtGlobal>

namespace tarnwick {

// A colour as 0xAARRGGBB. The store layer has no QColor; screens turn these into colours
// with themeColor() (theme/ui/theme.h) or QColor::fromRgba.
using Argb = quint32;

enum class Brightness { light, dark };

// The app's fixed set of named colours, in one brightness.
struct Palette {
    Argb brand;       // primary buttons, text buttons, focused fields, icons of brand notes
    Argb brandDark;   // the top bar's background
    Argb ink;         // main text
    Argb sub;         // secondary text
    Argb faint;       // faint text and hints
    Argb line;        // dividers, outlines, menu borders
    Argb canvas;      // window background
    Argb rail;        // the sidebar's background
    Argb selection;   // the selected sidebar entry
    Argb hoverTint;   // a hovered row
    Argb flagRed;     // flags and error text
    Argb surface;     // panes, dialogs and menus
    Argb rowLine;     // the line under each message row
    Argb fieldLine;   // outline of an enabled text field
    Argb noticeBack;  // background of the home screen's notice band
    Argb noticeLine;  // its border
    Argb noticeInk;   // its text
    Argb noticeIcon;  // its information icon
    Argb placeholder; // large icons of empty lists and of the empty reader
    Argb brandTint;   // background of brand-coloured information bands
    Argb errorBack;   // background of an error band, with flagRed text

    static const Palette& light();
    static const Palette& dark();
    static const Palette& forBrightness(Brightness brightness);
};

// The current palette: the light one until the theme is first built. Inside a QWidget
// member, write tarnwick::palette() (QWidget::palette() hides the unqualified name).
const Palette& palette();

// Makes the palette of `brightness` current. Only the theme builder calls this.
void setCurrentPalette(Brightness brightness);

bool isDark();

// The current palette's colours most screens use.
Argb brand();
Argb brandDark();
Argb ink();
Argb sub();
Argb faint();
Argb line();
Argb canvas();
Argb rail();
Argb selection();
Argb hoverTint();
Argb flagRed();
Argb surface();

} // namespace tarnwick
