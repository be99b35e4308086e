/*
 * Turns a palette into the toolkit's theme and installs it. tarnwickTheme makes the palette
 * current before building, which widgetPalette needs because it asks isDark() rather than looking
 * at its argument. applyTheme then installs the proxy style once, followed by the widget palette
 * and the style sheet.
 */
#include "client/theme/ui/theme.h"

#include "client/theme/ui/theme_style.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QStyle>

namespace tarnwick {
namespace {

// Highlighted text on the dark theme's brand colour; the style sheet uses the same value for
// filled button text.
constexpr Argb filledTextDark = 0xFF04262A;
constexpr Argb white = 0xFFFFFFFF;

QPalette widgetPalette(const Palette& colours) {
    QPalette result;
    // Sets a role in every colour group; the disabled overrides at the end must come after these
    // calls to win.
    auto all = [&result](QPalette::ColorRole role, Argb argb) {
        result.setColor(QPalette::All, role, themeColor(argb));
    };
    all(QPalette::Window, colours.canvas);
    all(QPalette::WindowText, colours.ink);
    all(QPalette::Base, colours.surface);
    all(QPalette::AlternateBase, colours.canvas);
    all(QPalette::Text, colours.ink);
    all(QPalette::BrightText, white);
    all(QPalette::Button, colours.surface);
    all(QPalette::ButtonText, colours.ink);
    all(QPalette::Light, colours.surface);
    all(QPalette::Midlight, colours.line);
    all(QPalette::Mid, colours.fieldLine);
    all(QPalette::Dark, colours.faint);
    all(QPalette::Shadow, colours.line);
    all(QPalette::Highlight, colours.brand);
    // Reads the current palette, not colours, so the result is right only when colours is the
    // current one.
    all(QPalette::HighlightedText, isDark() ? filledTextDark : white);
    all(QPalette::Link, colours.brand);
    all(QPalette::LinkVisited, colours.brand);
    all(QPalette::ToolTipBase, colours.ink);
    all(QPalette::ToolTipText, white);
    all(QPalette::PlaceholderText, colours.faint);
    result.setColor(QPalette::Disabled, QPalette::Text, themeColor(colours.faint));
    result.setColor(QPalette::Disabled, QPalette::WindowText, themeColor(colours.faint));
    result.setColor(QPalette::Disabled, QPalette::ButtonText, themeColor(colours.faint));
    return result;
}

} // namespace

QColor withAlpha(Argb argb, qreal opacity) {
    QColor colour = themeColor(argb);
    colour.setAlphaF(float(opacity));
    return colour;
}

Theme tarnwickTheme(Brightness brightness) {
    setCurrentPalette(brightness);
    const Palette& colours = tarnwick::palette();
    return Theme{brightness, widgetPalette(colours), themeStyleSheet(colours, brightness)};
}

void applyTheme(Brightness brightness) {
    Theme theme = tarnwickTheme(brightness);
    installThemeStyle();
    QApplication::setPalette(theme.palette);
    qApp->setStyleSheet(theme.styleSheet);
}

QFont uiFont(qreal pixelSize, Weight weight) {
    QFont font = QApplication::font();
    // Sizes are logical pixels; at the toolkit's reference 96 dpi a point is 4/3 pixel.
    font.setPointSizeF(pixelSize * 0.75);
    switch (weight) {
    case Weight::Regular:
        font.setWeight(QFont::Normal);
        break;
    case Weight::Medium:
        font.setWeight(QFont::Medium);
        break;
    case Weight::SemiBold:
        font.setWeight(QFont::DemiBold);
        break;
    case Weight::Bold:
        font.setWeight(QFont::Bold);
        break;
    }
    return font;
}

void setButtonKind(QPushButton* button, ButtonKind kind) {
    // Indexed by the enum's value, so these names must stay in ButtonKind's order and match the
    // style sheet's kind selectors.
    static const char* names[] = {"filled", "outlined", "text"};
    button->setProperty("kind", QString::fromLatin1(names[int(kind)]));
    // Unpolishing and polishing make the style sheet re-read the kind property; without this, a
    // changed kind would not restyle the button.
    button->style()->unpolish(button);
    button->style()->polish(button);
}

QFrame* makeDivider(Qt::Orientation orientation, QWidget* parent) {
    auto* divider = new QFrame(parent);
    divider->setObjectName(QStringLiteral("divider"));
    // The divider's colour comes from the style sheet's QFrame#divider rule; only its thickness is
    // set here.
    if (orientation == Qt::Horizontal)
        divider->setFixedHeight(1);
    else
        divider->setFixedWidth(1);
    return divider;
}

void setTooltipDelay(QWidget* widget, int milliseconds) {
    // Read by the application style when the toolkit asks for the tooltip wake-up delay.
    widget->setProperty(tooltipDelayProperty, milliseconds);
}

} // namespace tarnwick
