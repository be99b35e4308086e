/*
 * Defines the light and dark palettes as constants, plus a pointer to the current one, which
 * starts at the light palette. setCurrentPalette moves the pointer, and every accessor reads
 * through it when called, so colours fetched earlier keep the old palette.
 */
#include "client/theme/palette.h"

namespace tarnwick {

namespace {

constexpr Palette lightPalette{
    .brand = 0xFF0B6E75,
    .brandDark = 0xFF0D3B45,
    .ink = 0xFF1C2B33,
    .sub = 0xFF5A6A73,
    .faint = 0xFF8B9AA2,
    .line = 0xFFE2E7EA,
    .canvas = 0xFFF2F4F5,
    .rail = 0xFFF7F9FA,
    .selection = 0xFFD9EBED,
    .hoverTint = 0xFFEEF3F4,
    .flagRed = 0xFFC4314B,
    .surface = 0xFFFFFFFF,
    .rowLine = 0xFFEDF0F2,
    .fieldLine = 0xFFCFD7DB,
    .noticeBack = 0xFFFFF6E5,
    .noticeLine = 0xFFF3DFB5,
    .noticeInk = 0xFF6B4700,
    .noticeIcon = 0xFF8A5A00,
    .placeholder = 0xFFB9C7CC,
    .brandTint = 0xFFEEF6F6,
    .errorBack = 0xFFFDECEE,
};

constexpr Palette darkPalette{
    .brand = 0xFF3FB3BA,
    .brandDark = 0xFF0A2A31,
    .ink = 0xFFE3E9EC,
    .sub = 0xFFA3B1B8,
    .faint = 0xFF7A8A92,
    .line = 0xFF2D3A41,
    .canvas = 0xFF12191D,
    .rail = 0xFF161F24,
    .selection = 0xFF1F4A4F,
    .hoverTint = 0xFF1F2A30,
    .flagRed = 0xFFFF6B81,
    .surface = 0xFF1A2328,
    .rowLine = 0xFF243036,
    .fieldLine = 0xFF3A4A52,
    .noticeBack = 0xFF3A2F17,
    .noticeLine = 0xFF5A4A22,
    .noticeInk = 0xFFF3D9A4,
    .noticeIcon = 0xFFE0B45E,
    .placeholder = 0xFF4A5A62,
    .brandTint = 0xFF1D3236,
    .errorBack = 0xFF3D1D24,
};

// File-local; setCurrentPalette is the only code here that changes it.
const Palette* current = &lightPalette;

} // namespace

const Palette& Palette::light() {
    return lightPalette;
}
const Palette& Palette::dark() {
    return darkPalette;
}

const Palette& Palette::forBrightness(Brightness brightness) {
    // Any brightness other than dark picks the light palette.
    return brightness == Brightness::dark ? darkPalette : lightPalette;
}

const Palette& palette() {
    return *current;
}

void setCurrentPalette(Brightness brightness) {
    current = &Palette::forBrightness(brightness);
}

// Compares addresses, which works because current only ever points at one of the two constants.
bool isDark() {
    return current == &darkPalette;
}

// Each accessor returns one field of the palette that is current at the time of the call.
Argb brand() {
    return current->brand;
}
Argb brandDark() {
    return current->brandDark;
}
Argb ink() {
    return current->ink;
}
Argb sub() {
    return current->sub;
}
Argb faint() {
    return current->faint;
}
Argb line() {
    return current->line;
}
Argb canvas() {
    return current->canvas;
}
Argb rail() {
    return current->rail;
}
Argb selection() {
    return current->selection;
}
Argb hoverTint() {
    return current->hoverTint;
}
Argb flagRed() {
    return current->flagRed;
}
Argb surface() {
    return current->surface;
}

} // namespace tarnwick
