/*
 * Builds the application style sheet and installs the application style. themeStyleSheet fills the
 * %name placeholders of a template with the palette's colours as rgba() text and with sizes in
 * points. installThemeStyle sets a Fusion-based proxy style, only on its first call; the style
 * takes each widget's tooltip delay from the widget's own property or the default.
 */
#include "client/theme/ui/theme_style.h"

#include <QApplication>
#include <QColor>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

namespace tarnwick {
namespace {

constexpr int defaultTooltipDelay = 500;

// Fusion draws every control the same way on every desktop; this adds the tooltip delays.
class TarnwickStyle : public QProxyStyle {
public:
    // The proxy style takes ownership of the Fusion style it wraps.
    TarnwickStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) {
            // The widget may be null, and a widget without the property gets the default: a widget
            // set to 200 waits 200 ms, and any other waits 500 ms.
            QVariant own = widget ? widget->property(tooltipDelayProperty) : QVariant();
            return own.isValid() ? own.toInt() : defaultTooltipDelay;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Style sheets take point sizes; the theme's sizes are logical pixels.
QString points(qreal pixels) {
    // 13.5 pixels become "10.125pt" and 12 pixels become "9pt".
    return QString::number(pixels * 0.75) + QStringLiteral("pt");
}

} // namespace

QString cssColor(Argb argb, qreal opacity) {
    QColor colour = QColor::fromRgba(argb);
    // Opacity scales the colour's own alpha: an opaque colour at 0.92 gets alpha round(255 × 0.92)
    // = 235, on the 0-255 scale the rgba() text uses.
    int alpha = qRound(colour.alpha() * opacity);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(alpha);
}

QString themeStyleSheet(const Palette& c, Brightness brightness) {
    // Dark text for the dark theme and white for the light one, matching the highlighted text
    // colour that theme.cpp sets.
    const QString filledText = cssColor(brightness == Brightness::dark ? 0xFF04262A : 0xFFFFFFFF);
    QString sheet = QStringLiteral(R"(
QWidget { color: %ink; }
QMainWindow, QStackedWidget#screens { background: %canvas; }
QDialog { background: %surface; border-radius: 10px; }
QToolTip { background: %tipBack; color: white; border: none; border-radius: 4px;
           padding: 4px 8px; font-size: %size12; }
QFrame#divider { background: %line; border: none; }
QPushButton { min-height: 36px; border-radius: 6px; padding: 0 16px; font-size: %size135;
              color: %ink; background: transparent; border: 1px solid %line; font-weight: 500; }
QPushButton:hover { background: %hover; }
QPushButton:disabled { color: %faint; }
QPushButton[kind="filled"] { background: %brand; color: %filledText; border: none;
                             font-weight: 600; }
QPushButton[kind="filled"]:hover { background: %brandHover; }
QPushButton[kind="filled"]:disabled { background: %line; color: %faint; }
QPushButton[kind="text"] { color: %brand; border: none; min-height: 32px; padding: 0 8px; }
QToolButton { border: none; border-radius: 6px; background: transparent; }
QToolButton:hover { background: %hover; }
QMenu { background: %surface; border: 1px solid %line; border-radius: 8px; padding: 4px 0;
        color: %ink; font-size: %size135; }
QMenu::item { padding: 8px 16px; background: transparent; }
QMenu::item:selected { background: %hover; }
QMenu::item:disabled { color: %ink; }
QMenu::separator { height: 1px; background: %line; margin: 4px 0; }
QMenu::indicator { width: 16px; height: 16px; }
QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QComboBox, QDateTimeEdit {
    background: transparent; border: 1px solid %fieldLine; border-radius: 6px;
    padding: 6px 12px; color: %ink; selection-background-color: %brand;
    selection-color: %filledText; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { border-color: %line; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QComboBox:focus {
    border: 1.5px solid %brand; }
QPushButton:focus, QToolButton:focus { border: 2px solid %brand; }
QPushButton[kind="filled"]:focus { border: 2px solid %ink; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: %line; border-radius: 4px; min-height: 32px;
                              margin: 2px; }
QScrollBar::handle:vertical:hover { background: %faint; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle:horizontal { background: %line; border-radius: 4px; min-width: 32px;
                                margin: 2px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)");
    // Order matters: replace works through this array in turn, and %brandHover must be replaced
    // before %brand, because %brand is its prefix and would leave "Hover" stuck to a colour. Any
    // new name that begins with another name must also come first.
    const std::pair<const char*, QString> values[] = {
        {"%ink", cssColor(c.ink)},
        {"%canvas", cssColor(c.canvas)},
        {"%surface", cssColor(c.surface)},
        {"%tipBack", cssColor(c.ink, 0.92)},
        {"%line", cssColor(c.line)},
        {"%hover", cssColor(c.hoverTint)},
        {"%faint", cssColor(c.faint)},
        {"%brandHover", cssColor(c.brand, 0.88)},
        {"%brand", cssColor(c.brand)},
        {"%filledText", filledText},
        {"%fieldLine", cssColor(c.fieldLine)},
        {"%size135", points(13.5)},
        {"%size12", points(12)},
    };
    // Each name replaces every occurrence of it in the sheet.
    for (const auto& [name, value] : values)
        sheet.replace(QLatin1String(name), value);
    return sheet;
}

void installThemeStyle() {
    // Later calls do nothing, so repeated theme changes keep the one style object.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QApplication::setStyle(new TarnwickStyle); // the application takes ownership
}

} // namespace tarnwick
