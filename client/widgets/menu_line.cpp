/*
 * Builds rich menu entries as a `QWidgetAction` whose widget is a `MenuLineFace`. The face
 * repaints its background on hover through its palette. A left click closes the menu, then
 * triggers the action. The action's text is set as well, because the widget alone carries none.
 */
#include "client/widgets/menu_line.h"

#include "client/theme/ui/theme.h"
#include "client/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace tarnwick {

namespace {

// The entry's face: it highlights under the pointer and chooses the entry on a click.
class MenuLineFace : public QWidget {
public:
    MenuLineFace(QWidgetAction* action, QMenu* menu)
        : QWidget(menu), m_action(action), m_menu(menu) {
        // Hover lets `enterEvent` and `leaveEvent` arrive. Automatic fill paints the palette's
        // Window colour that `setHighlighted` swaps.
        setAttribute(Qt::WA_Hover);
        setAutoFillBackground(true);
        setHighlighted(false);
    }

protected:
    void enterEvent(QEnterEvent*) override { setHighlighted(true); }
    void leaveEvent(QEvent*) override { setHighlighted(false); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Only a left-button release chooses the entry; other buttons leave the menu open.
        if (event->button() != Qt::LeftButton)
            return;
        // The menu closes before the action fires, so the action's handlers run after it is gone.
        m_menu->close();
        m_action->trigger();
    }

private:
    void setHighlighted(bool highlighted) {
        QPalette colours = palette();
        // The hover tint or the plain surface colour, set as the Window role that the autofilled
        // background paints.
        colours.setColor(QPalette::Window, themeColor(highlighted ? hoverTint() : surface()));
        setPalette(colours);
    }

    QWidgetAction* m_action;
    QMenu* m_menu;
};

} // namespace

QAction* addMenuLine(QMenu* menu, Icon icon, const QString& title, const QString& subtitle) {
    auto* action = new QWidgetAction(menu);
    auto* face = new MenuLineFace(action, menu);
    auto* row = new QHBoxLayout(face);
    row->setContentsMargins(12, 6, 16, 6);
    row->setSpacing(12);
    auto* glyph = new QLabel(face);
    // Uses the face's device pixel ratio, so the glyph is sharp on high-density screens.
    glyph->setPixmap(iconPixmap(icon, themeColor(sub()), 18, face->devicePixelRatioF()));
    row->addWidget(glyph, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* titleLabel = new QLabel(title, face);
    // Plain text, so a title containing markup characters shows exactly as written.
    titleLabel->setTextFormat(Qt::PlainText);
    styleText(titleLabel, ink(), 13.5);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto* second = new QLabel(subtitle, face);
        second->setTextFormat(Qt::PlainText);
        styleText(second, faint(), 11.5);
        texts->addWidget(second);
    }
    row->addLayout(texts, 1);
    // The action takes ownership of the face as its default widget.
    action->setDefaultWidget(face);
    action->setText(title);
    menu->addAction(action);
    return action;
}

} // namespace tarnwick
