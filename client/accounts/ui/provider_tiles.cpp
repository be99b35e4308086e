/*
 * Builds the fixed list of provider shortcuts and draws each one as a pill-shaped button: a
 * coloured circle holding the name's first letter, then the name. The list is a function-local
 * static, so it is built once, on the first call, and its texts are translated at that moment; a
 * language change afterwards does not reach them. sizeHint and paintEvent share the same layout
 * constants, so the measured width and the drawing agree.
 */
#include "client/accounts/ui/provider_tiles.h"

#include "client/theme/ui/theme.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

namespace tarnwick {
namespace {

constexpr int badgeSize = 20;
constexpr int tileHeight = 34;
constexpr int padding = 10;
constexpr int gap = 8;

// Uses the AddAccount context, so these strings are translated alongside the wizard's own texts.
QString translated(const char* text) {
    return QCoreApplication::translate("AddAccount", text);
}

} // namespace

const std::vector<Provider>& providers() {
    // Brand names stay untranslated; only Other's name is translated, and its empty domain leaves
    // the address as typed.
    static const std::vector<Provider> all{
        {QStringLiteral("Outlook"), translated("Outlook.com, Hotmail, Live"),
         QColor::fromRgba(0xFF0F6CBD), QStringLiteral("outlook.com")},
        {QStringLiteral("Gmail"), translated("Sign in with Google"), QColor::fromRgba(0xFFD93025),
         QStringLiteral("gmail.com")},
        {QStringLiteral("iCloud"), translated("iCloud Mail"), QColor::fromRgba(0xFF3A82F7),
         QStringLiteral("icloud.com")},
        {QStringLiteral("Yahoo"), translated("Yahoo Mail"), QColor::fromRgba(0xFF6001D2),
         QStringLiteral("yahoo.com")},
        {translated("Other"), translated("Any IMAP mailbox, including your own domain"),
         QColor::fromRgba(0xFF5A6A73), QString()},
    };
    return all;
}

ProviderTile::ProviderTile(const Provider& provider, QWidget* parent)
    : QAbstractButton(parent), m_badge(provider.badge) {
    setText(provider.name);
    setToolTip(provider.tooltip);
    setAccessibleName(provider.name);
    setAccessibleDescription(provider.tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(uiFont(13, Weight::Medium));
    setAttribute(Qt::WA_Hover);
}

QSize ProviderTile::sizeHint() const {
    // Worked example: a name 50 px wide gives 10 + 20 + 8 + 50 + 10 + 4 = 102 px by 34 px.
    return {padding + badgeSize + gap + fontMetrics().horizontalAdvance(text()) + padding + 4,
            tileHeight};
}

void ProviderTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px border on pixel centres, so it is neither blurred nor
    // clipped at the edges.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(themeColor(hasFocus() ? brand() : line()), 1));
    painter.setBrush(underMouse() ? themeColor(hoverTint()) : themeColor(surface()));
    painter.drawRoundedRect(frame, tileHeight / 2.0, tileHeight / 2.0);

    // Centred vertically: at the usual height of 34 the badge's top is at (34 − 20) / 2 = 7.
    const QRectF badge(padding, (height() - badgeSize) / 2.0, badgeSize, badgeSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_badge);
    painter.drawEllipse(badge);
    painter.setPen(Qt::white);
    painter.setFont(uiFont(11, Weight::Bold));
    // Only the first character is drawn; an empty name leaves the badge blank.
    painter.drawText(badge, Qt::AlignCenter, text().left(1));

    painter.setPen(themeColor(ink()));
    painter.setFont(font());
    // The label starts at 10 + 20 + 8 = 38 px and takes the rest of the width.
    const QRectF label(badge.right() + gap, 0, width() - badge.right() - gap, height());
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace tarnwick
