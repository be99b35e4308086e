/*
 * Gives a widget the UI font at a size and weight, and paints both its WindowText and Text roles
 * in one theme colour.
 */
#include "client/widgets/text_style.h"

#include "client/theme/ui/theme.h"

namespace tarnwick {

void styleText(QWidget* widget, Argb colour, qreal pixelSize, TextWeight weight) {
    // Indexed by TextWeight's value, so both must list their weights in the same order.
    static constexpr Weight weights[] = {Weight::Regular, Weight::Medium, Weight::Bold};
    widget->setFont(uiFont(pixelSize, weights[int(weight)]));
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, themeColor(colour));
    colours.setColor(QPalette::Text, themeColor(colour));
    widget->setPalette(colours);
}

} // namespace tarnwick
