/*
 * Draws people's avatars and mailbox chips. Initials come from the name's words, reduced to
 * letters and digits and cut to whole graphemes, else from the address. Colours come from a
 * case-blind hash that picks one of eight slots, so a key keeps its colours across runs. Mailboxes
 * first take the slot recorded for them in `accountSlots`. `Avatar`, `AccountChip` and `MenuLine`
 * are widgets that paint or lay out through these helpers.
 */
#include "client/widgets/avatar.h"

#include "client/base/account_slots.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <array>

namespace tarnwick {
namespace {

// A circle's fill and the colour of the initials drawn on it; `avatarColors` swaps the roles in a
// dark palette.
struct ColorSlot {
    Argb background;
    Argb text;
};

// Indexed by the key's hash modulo 8, so one key always lands in the same slot.
constexpr std::array<ColorSlot, 8> avatarSlots{{
    {0xFFDCEFEE, 0xFF0B5D63},
    {0xFFE6E0F6, 0xFF4F3A94},
    {0xFFFBE3D3, 0xFF9A4210},
    {0xFFDBEAF6, 0xFF215F8F},
    {0xFFF6DBE7, 0xFF8E2858},
    {0xFFDFF0DC, 0xFF2F6E31},
    {0xFFF3EAD0, 0xFF6C5514},
    {0xFFE0E4F7, 0xFF3F4C9A},
}};

// Indexed by a mailbox's slot number or, failing that, its hash, both taken modulo 8.
constexpr std::array<Argb, 8> mailboxColors{0xFF0B6E75, 0xFF6B4FBB, 0xFFC05717, 0xFF2B7BB9,
                                            0xFFB1336F, 0xFF3B8A3E, 0xFF8A6D1C, 0xFF5C6BC0};

// Reads the word as UCS-4 so a character outside the BMP is tested as one code point: "O'Neil"
// keeps "ONeil", and a lone dash keeps nothing, which drops the word.
QString lettersAndDigits(const QString& word) {
    QString kept;
    for (char32_t c : word.toUcs4()) {
        if (QChar::isLetterOrNumber(c))
            kept += QString::fromUcs4(&c, 1);
    }
    return kept;
}

// A whole user-perceived character, so an accented letter or a multi-unit emoji is not split; when
// the finder reports no boundary (-1), the whole text is kept.
QString firstGrapheme(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = finder.toNextBoundary();
    return text.left(end < 0 ? text.size() : end);
}

// Scales each channel towards black and leaves the result opaque: 0.35 keeps 65%, so a channel of
// 0.6 becomes 0.39.
QColor darkened(Argb argb, qreal towardsBlack) {
    QColor c = themeColor(argb);
    qreal keep = 1.0 - towardsBlack;
    return QColor::fromRgbF(float(c.redF() * keep), float(c.greenF() * keep),
                            float(c.blueF() * keep));
}

} // namespace

QString initials(const QString& name, const QString& address) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QStringList words;
    for (const QString& word : name.split(spaces, Qt::SkipEmptyParts)) {
        QString kept = lettersAndDigits(word);
        if (!kept.isEmpty())
            words << kept;
    }
    // "Ann-Marie O'Neil" gives "AnnMarie" and "ONeil", so "AO"; "Cher" gives "C"; a name of only
    // symbols falls through to the address.
    if (words.size() >= 2)
        return (firstGrapheme(words[0]) + firstGrapheme(words[1])).toUpper();
    if (words.size() == 1)
        return firstGrapheme(words[0]).toUpper();
    if (address.isEmpty())
        return QStringLiteral("?");
    return firstGrapheme(address).toUpper();
}

// Lower-cases first, so an address's letter case does not change its colour. Each step is masked
// to 31 bits, which keeps the hash non-negative and small enough not to overflow: "ab" gives 97 ×
// 31 + 98 = 3105.
int internal::stableHash(const QString& text) {
    qint64 hash = 0;
    for (QChar unit : text.toLower())
        hash = (hash * 31 + unit.unicode()) & 0x7fffffff;
    return int(hash);
}

AvatarColorPair avatarColors(const QString& key) {
    const ColorSlot& slot = avatarSlots[size_t(internal::stableHash(key) % 8)];
    // The dark palette fills the circle with the darkened text colour and draws the initials in
    // the slot's light background colour.
    if (isDark())
        return {darkened(slot.text, 0.35), themeColor(slot.background)};
    return {themeColor(slot.background), themeColor(slot.text)};
}

QColor accountColor(const QString& address) {
    const QHash<QString, int>& table = accountSlots();
    // The address is looked up lower-cased. One missing from the table falls back to the hash,
    // which lower-cases too.
    auto slot = table.constFind(address.toLower());
    int number = slot != table.constEnd() ? *slot : internal::stableHash(address);
    return themeColor(mailboxColors[size_t(number % 8)]);
}

void paintAvatar(QPainter& painter, const QRectF& box, const QString& name,
                 const QString& address) {
    // The key is the address when there is one, else the name. The font is 38% of the box height,
    // so a 40 px box gets 15.2.
    AvatarColorPair colors = avatarColors(address.isEmpty() ? name : address);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.background);
    painter.drawEllipse(box);
    painter.setPen(colors.foreground);
    painter.setFont(uiFont(box.height() * 0.38, Weight::SemiBold));
    painter.drawText(box, Qt::AlignCenter, initials(name, address));
    painter.restore();
}

Avatar::Avatar(const QString& name, const QString& address, int size, QWidget* parent)
    : QWidget(parent), m_name(name), m_address(address) {
    // Fixed and square, so the circle is never drawn as an ellipse.
    setFixedSize(size, size);
}

void Avatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintAvatar(painter, QRectF(rect()), m_name, m_address);
}

namespace {
constexpr int chipMaxWidth = 220;
constexpr int chipDot = 7;
constexpr int chipHeight = 22;
} // namespace

AccountChip::AccountChip(const QString& address, QWidget* parent)
    : QWidget(parent), m_address(address) {
    setFont(uiFont(11.5, Weight::Medium));
    setToolTip(address);
    setAccessibleName(address); // the chip names its account
    setMaximumWidth(chipMaxWidth);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// The width is 8 of left padding, the 7 px dot, a 6 gap, the text and 10 on the right, capped at
// 220. Text 120 wide gives 151.
QSize AccountChip::sizeHint() const {
    int text = fontMetrics().horizontalAdvance(m_address);
    return {qMin(chipMaxWidth, 8 + chipDot + 6 + text + 10), chipHeight};
}

void AccountChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = accountColor(m_address);
    QColor back = color;
    // A 9% tint of the account colour, with a radius of half the height, so the ends are round.
    back.setAlphaF(0.09f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(back);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setBrush(color);
    // The dot is centred vertically: (22 − 7) / 2 = 7.5.
    painter.drawEllipse(QRectF(8, (height() - chipDot) / 2.0, chipDot, chipDot));
    painter.setPen(color);
    // Uses the same insets as `sizeHint`. The address is elided when the chip is capped at its
    // maximum width.
    QRect textBox = rect().adjusted(8 + chipDot + 6, 0, -10, 0);
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(m_address, Qt::ElideRight, textBox.width()));
}

MenuLine::MenuLine(Icon icon, const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);
    auto* mark = new QLabel(this);
    mark->setPixmap(iconPixmap(icon, themeColor(sub()), 18, devicePixelRatioF()));
    // Top-aligned, so the icon stays level with the title when a subtitle adds a second line.
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setFont(uiFont(13.5));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto* subtitleLabel = new QLabel(subtitle, this);
        subtitleLabel->setFont(uiFont(11.5));
        subtitleLabel->setStyleSheet(QStringLiteral("color: %1").arg(themeColor(faint()).name()));
        texts->addWidget(subtitleLabel);
    }
    row->addLayout(texts, 1);
}

} // namespace tarnwick
