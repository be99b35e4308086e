/*
 * Paints one sidebar row by hand from a NavEntry, and provides SectionLabel, a plain heading row
 * with controls on its right. setEntry stores the entry, updates the accessible name, description
 * and expanded state, and asks for a repaint. paintEvent lays out the row from the right: first
 * the count, then the trailing widget, then the error mark, and the label is elided into whatever
 * width is left. trailingRight and errorRect are shared by painting and tooltip handling, so the
 * tooltip's hit area matches the painted mark. event tracks hover for the background tint and
 * sends tooltips over the error mark to the error text.
 */
#include "client/home/ui/nav_item.h"

#include "client/home/ui/heading_access.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/focus_ring.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QToolTip>

namespace tarnwick {
namespace {

constexpr int rowHeight = 34;
constexpr int sidebarTooltipDelay = 900;
constexpr int countGap = 10;

// Zero or negative counts show nothing, which matches the zero width trailingRight reserves for
// them.
QString countText(int count) {
    return count > 0 ? QString::number(count) : QString();
}

} // namespace

NavItem::NavItem(const NavEntry& entry, QWidget* parent) : QAbstractButton(parent) {
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setTooltipDelay(this, sidebarTooltipDelay);
    setEntry(entry);
}

void NavItem::setEntry(const NavEntry& entry) {
    // Most redraws leave a row as it was; it is then neither set again nor painted.
    if (m_entrySet && entry == m_entry)
        return;
    m_entrySet = true;
    // This fires only when both the old and the new entry are headings and the value flips. An
    // entry that gains or loses `expanded` sends no event.
    const bool folded = m_entry.expanded && entry.expanded && *m_entry.expanded != *entry.expanded;
    m_entry = entry;
    if (entry.expanded) {
        // A heading tells a screen reader whether its group is expanded (heading_access.h).
        static const bool described = (QAccessible::installFactory(headingAccess), true);
        Q_UNUSED(described)
    }
    if (folded) {
        QAccessible::State changed;
        // Both flags in the mask mark both states as changed, since one turns on as the other
        // turns off.
        changed.expanded = changed.collapsed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    setText(entry.label);
    setToolTip(entry.tooltip);
    QString name = entry.label;
    if (entry.count > 0)
        name += QStringLiteral(", %1").arg(entry.count);
    setAccessibleName(name);
    // An error, when present, replaces the tooltip as the description.
    setAccessibleDescription(entry.error.isEmpty() ? entry.tooltip : entry.error);
    update();
}

void NavItem::setTrailing(QWidget* trailing) {
    // The widget is reparented to this row, so it is owned by it. Its position is set on each
    // paint.
    m_trailing = trailing;
    trailing->setParent(this);
    trailing->show();
    update();
}

QSize NavItem::sizeHint() const {
    return {200, rowHeight};
}

int NavItem::trailingRight() const {
    QFont countFont = uiFont(12.5, Weight::Bold);
    // The count is always measured in bold, with countGap added. For example, a width of 200 and
    // 20 px of text leave 200 − 12 − 30 = 158.
    int countWidth =
        m_entry.count > 0
            ? QFontMetrics(countFont).horizontalAdvance(countText(m_entry.count)) + countGap
            : 0;
    return width() - 12 - countWidth;
}

QRect NavItem::errorRect() const {
    int right = trailingRight() - (m_trailing ? m_trailing->width() + 4 : 0);
    // The 16×16 mark is centred vertically, 9 px down in a 34 px row, and its right edge sits 2 px
    // left of the trailing widget or the count.
    return {right - 18, (height() - 16) / 2, 16, 16};
}

void NavItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The selection fill wins over the hover and focus tint.
    if (m_entry.selected)
        painter.fillRect(rect(), themeColor(selection()));
    else if (m_hovered || hasFocus())
        painter.fillRect(rect(), themeColor(hoverTint()));
    if (m_entry.selected)
        painter.fillRect(QRect(0, 0, 3, height()), themeColor(brand()));
    if (hasFocus()) // the focus ring, also on the selected entry
        paintFocusRing(painter, *this);

    int x = 14 + m_entry.indent;
    if (m_entry.leadingDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_entry.leadingDot);
        painter.drawEllipse(QRectF(x + 4.5, (height() - 9) / 2.0, 9, 9));
    } else if (m_entry.icon) {
        Icon shown =
            m_entry.selected && m_entry.selectedIcon ? *m_entry.selectedIcon : *m_entry.icon;
        paintIcon(painter, QRectF(x, (height() - 18) / 2.0, 18, 18), shown,
                  themeColor(m_entry.selected ? brand() : sub()));
    }
    // The icon slot is reserved even with no dot or icon, so labels line up across rows.
    x += 18 + 12;

    int right = trailingRight();
    if (m_trailing) {
        // The trailing widget is moved during painting, right-aligned at trailingRight and centred
        // vertically, so it follows width changes.
        m_trailing->move(right - m_trailing->width(), (height() - m_trailing->height()) / 2);
        right -= m_trailing->width() + 4;
    }
    if (!m_entry.error.isEmpty()) {
        QRect mark = errorRect();
        paintIcon(painter, mark, Icon::Error, themeColor(flagRed()));
        right = mark.left() - 4;
    }
    if (m_entry.count > 0) {
        const bool strong = m_entry.countStyle == CountStyle::Strong;
        painter.setFont(uiFont(12.5, strong ? Weight::Bold : Weight::Regular));
        painter.setPen(themeColor(strong ? brand() : faint()));
        // The count is drawn 12 px from the right edge, the same margin trailingRight subtracts.
        painter.drawText(rect().adjusted(0, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter,
                         countText(m_entry.count));
    }
    const bool bold =
        m_entry.selected || (m_entry.count > 0 && m_entry.countStyle == CountStyle::Strong);
    QFont font = uiFont(13.5, bold ? Weight::SemiBold : Weight::Regular);
    painter.setFont(font);
    painter.setPen(themeColor(ink()));
    // qMax keeps the elide width at zero or more when the right-hand parts leave no room.
    QRect labelBox(x, 0, right - x - 4, height());
    painter.drawText(
        labelBox, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(font).elidedText(m_entry.label, Qt::ElideRight, qMax(0, labelBox.width())));
}

bool NavItem::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
        m_hovered = true;
        update();
        break;
    case QEvent::HoverLeave:
        m_hovered = false;
        update();
        break;
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        // Over the error mark, the error replaces the row's tooltip. errorRect bounds it so it
        // hides when the pointer leaves. Returning true keeps the base class from showing the
        // normal tooltip.
        if (!m_entry.error.isEmpty() && errorRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), m_entry.error, this, errorRect());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QAbstractButton::event(event);
}

SectionLabel::SectionLabel(const QString& text, QList<QWidget*> trailing, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(26);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 8, 0);
    row->setSpacing(2);
    auto* label = new QLabel(text, this);
    label->setFont(uiFont(12, Weight::SemiBold));
    label->setStyleSheet(QStringLiteral("color: %1").arg(themeColor(sub()).name()));
    // The stretch factor of 1 pushes the controls to the right edge. The colour is read once, at
    // construction.
    row->addWidget(label, 1);
    for (QWidget* control : trailing)
        row->addWidget(control);
}

} // namespace tarnwick
