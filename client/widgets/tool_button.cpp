/*
 * Builds the toolbar's icon buttons and the thin divider between their groups, both coloured
 * through themeColor.
 */
#include "client/widgets/tool_button.h"

#include "client/theme/ui/theme.h"

namespace tarnwick {

ToolButton::ToolButton(Icon icon, const QString& label, LabelShown shown,
                       std::optional<Argb> colour, QWidget* parent)
    : QToolButton(parent) {
    constexpr int iconSize = 18;
    // With no colour given the icon takes brand(); the same 18 is passed to setIconSize so the
    // drawn and shown sizes match.
    setIcon(makeIcon(icon, themeColor(colour.value_or(brand())), iconSize));
    setIconSize(QSize(iconSize, iconSize));
    setText(label);
    setToolTip(label);
    setAccessibleName(label);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setToolButtonStyle(shown == LabelShown::Beside ? Qt::ToolButtonTextBesideIcon
                                                   : Qt::ToolButtonIconOnly);
}

ToolDivider::ToolDivider(QWidget* parent) : QFrame(parent) {
    // One unit wide and 20 tall; autoFillBackground makes the Window colour set below fill it, so
    // the line shows.
    setFixedSize(1, 20);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, themeColor(line()));
    setPalette(colours);
}

} // namespace tarnwick
