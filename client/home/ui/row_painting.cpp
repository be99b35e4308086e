/*
 * Free painting functions for the rows of the home message list: message rows, draft rows, section
 * headings and the row offering a search in all folders. Each public function saves the painter,
 * fills the row background, draws its text and icons at fixed pixel offsets from the row
 * rectangle, and restores the painter, so the caller gets its painter state back unchanged. A
 * message row has three text lines: the first holds the sender name plus, at its right, either the
 * time and marks or the hover actions; the second the subject and an optional account chip; the
 * third the folder name and preview. The right end of the first line is drawn first, because its
 * left edge decides how much width the name may use.
 */
#include "client/home/ui/row_painting.h"

#include "client/base/message_facts.h"
#include "client/base/message_time.h"
#include "client/base/shown_text.h"
#include "client/format/date_labels.h"
#include "client/home/ui/home_texts.h"
#include "client/home/ui/message_row_delegate.h"
#include "client/home/ui/message_row_text.h"
#include "client/later/later_times.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/avatar.h"
#include "client/widgets/icons.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>

namespace tarnwick {
namespace {

constexpr int textLeft = 60; // after the unread column and the avatar
constexpr int rightPad = 14;
// Vertical layout: the first line spans row top +10 to +30, the second starts at +30, and the
// third at +30 +19 = +49.
constexpr int firstLineTop = 10;
constexpr int firstLineHeight = 20;
constexpr int lineHeight = 19;
constexpr int chipMaxWidth = 96;

// Selection wins over hover, which wins over the plain surface. Selected rows also get a 3-pixel
// brand bar on the left edge. Every row gets a 1-pixel line on its last pixel row, inside the
// rectangle.
void fillRowBackground(QPainter& painter, const QRect& row, bool selected, bool hovered) {
    Argb back = selected ? selection() : hovered ? hoverTint() : surface();
    painter.fillRect(row, themeColor(back));
    if (selected)
        painter.fillRect(QRect(row.left(), row.top(), 3, row.height()), themeColor(brand()));
    painter.fillRect(QRect(row.left(), row.bottom(), row.width(), 1),
                     themeColor(tarnwick::palette().rowLine));
}

// Draws `text` cut to the box; returns the width used.
int drawElided(QPainter& painter, const QRect& box, const QString& text, const QFont& font,
               const QColor& color, Qt::Alignment align = Qt::AlignLeft) {
    painter.setFont(font);
    painter.setPen(color);
    QFontMetrics metrics(font);
    // The width is clamped at zero, so a box squeezed past its left edge by earlier pieces elides
    // as an empty box rather than getting a negative width.
    QString shown = metrics.elidedText(text, Qt::ElideRight, qMax(0, box.width()));
    painter.drawText(box, int(align | Qt::AlignVCenter), shown);
    // Returns the advance of the text actually shown, elided or not, so callers can place the next
    // piece right after it rather than at the box's end.
    return metrics.horizontalAdvance(shown);
}

// The time and marks at the right of the first line; returns their left edge.
int paintRowEnd(QPainter& painter, const QRect& line, const Record& message, bool unread) {
    QFont font = uiFont(12, unread ? Weight::SemiBold : Weight::Regular);
    QString time = listTime(message.text("received_at"));
    // Right-aligns the time by starting it one advance left of the line's right edge; the box
    // built from x is exactly that wide, so the time is never elided.
    int x = line.right() - QFontMetrics(font).horizontalAdvance(time);
    drawElided(painter, QRect(x, line.top(), line.right() - x + 1, line.height()), time, font,
               themeColor(unread ? brand() : faint()));
    // Each mark steps 20 pixels further left and draws a 16-pixel icon inset by 2. For example,
    // with the right edge at 500 and a 40-pixel time: x = 460, a flag moves it to 440, an
    // attachment to 420, and the function returns 412. The flag is therefore always the mark
    // nearest the time.
    auto mark = [&](Icon icon, Argb color) {
        x -= 20;
        paintIcon(painter, QRectF(x + 2, line.top() + 2, 16, 16), icon, themeColor(color));
    };
    if (isFlagged(message))
        mark(Icon::Flag, flagRed());
    if (message.isTrue("has_attachments"))
        mark(Icon::Attachment, faint());
    return x - 8;
}

int paintHoverActions(QPainter& painter, const QRect& row, const Record& message) {
    std::vector<HoverAction> actions = hoverActions(message);
    // The icon boxes come from MessageRowDelegate::hoverActionRects, so the painted icons sit
    // exactly where that function places them for this row.
    std::vector<QRect> boxes = MessageRowDelegate::hoverActionRects(row, actions.size());
    for (size_t i = 0; i < actions.size(); ++i)
        paintIcon(painter, QRectF(boxes[i]).adjusted(5, 5, -5, -5), actions[i].icon,
                  themeColor(sub()));
    // The name must stop 6 pixels before the first box. With no actions, it may run up to the
    // right padding.
    return boxes.empty() ? row.right() - rightPad : boxes.front().left() - 6;
}

void paintSubjectLine(QPainter& painter, const QRect& line, const Record& message, bool unread,
                      bool showAccount) {
    QFont font = uiFont(13, unread ? Weight::SemiBold : Weight::Regular);
    QString address = message.text("address");
    const bool chip = showAccount && !address.isEmpty();
    QFont chipFont = uiFont(10.5, Weight::SemiBold);
    QString chipText = localPart(address);
    // The chip is the text's advance plus 14 pixels of padding, capped at 96. For a 50-pixel local
    // part, that gives 64, and the subject box then gives up 64 + 8 = 72 pixels so the chip always
    // fits.
    int chipWidth =
        chip ? qMin(chipMaxWidth, QFontMetrics(chipFont).horizontalAdvance(chipText) + 14) : 0;
    QRect subjectBox = line.adjusted(0, 0, chip ? -(chipWidth + 8) : 0, 0);
    int used = drawElided(painter, subjectBox, rowSubject(message), font,
                          themeColor(unread ? brand() : ink()));
    if (!chip)
        return;
    QColor color = accountColor(address);
    QColor back = color;
    back.setAlphaF(0.12f);
    // The pill follows the subject's drawn width plus 8, not the line's right edge, so a short
    // subject keeps its chip close. It is 2 pixels shorter at the top and bottom than the line.
    // Its fill is the account colour at 12% opacity, with the text in the full colour, inset 6
    // pixels on each side.
    QRect pill(line.left() + used + 8, line.top() + 2, chipWidth, line.height() - 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(back);
    painter.drawRoundedRect(pill, 4, 4);
    drawElided(painter, pill.adjusted(6, 0, -6, 0), chipText, chipFont, color);
}

void paintPreviewLine(QPainter& painter, const QRect& line, const Record& message) {
    QRect box = line;
    QString folderName = message.text("folder_name");
    if (!folderName.isEmpty()) {
        int used = drawElided(painter, box, folderName + texts::separator,
                              uiFont(12.5, Weight::SemiBold), themeColor(ink()));
        // The preview starts where the folder name and separator ended. If they filled the line,
        // the remaining box has zero or negative width and the preview is drawn empty.
        box.setLeft(box.left() + used);
    }
    drawElided(painter, box, rowPreview(message), uiFont(12.5), themeColor(sub()));
}

} // namespace

void paintMessageRow(QPainter& painter, const QRect& row, const Record& message,
                     const MessageRowLook& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    fillRowBackground(painter, row, look.selected, look.hovered);
    const bool unread = isUnread(message);
    if (unread) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColor(brand()));
        // The 7-pixel dot starts at 6.5 and 16.5, so its centre is 10 pixels in and 20 pixels
        // down, the vertical middle of the first line (10 + 20 / 2).
        painter.drawEllipse(QRectF(row.left() + 6.5, row.top() + firstLineTop + 6.5, 7, 7));
    }
    Person person = rowPerson(message);
    paintAvatar(painter, QRectF(row.left() + 18, row.top() + 12, 32, 32), person.name,
                person.address);

    // The first line runs from 60 pixels in to 14 pixels before the row's right edge.
    QRect first(row.left() + textLeft, row.top() + firstLineTop, row.width() - textLeft - rightPad,
                firstLineHeight);
    // On hover, the hover actions replace the time and marks. Either way, the returned x is where
    // the sender name must end.
    int nameRight = look.hovered ? paintHoverActions(painter, row, message)
                                 : paintRowEnd(painter, first, message, unread);
    // Moves the box's right edge from first.right() to nameRight, so the name elides before the
    // time, the marks or the actions.
    drawElided(painter, first.adjusted(0, 0, nameRight - first.right(), 0), rowName(message),
               uiFont(14, unread ? Weight::Bold : Weight::Medium), themeColor(ink()));
    // The second line is one pixel shorter than the first (19), matching lineHeight, so the third
    // line directly follows it.
    QRect second = first.translated(0, firstLineHeight).adjusted(0, 0, 0, -1);
    paintSubjectLine(painter, second, message, unread, look.showAccount);
    paintPreviewLine(painter, second.translated(0, lineHeight), message);
    painter.restore();
}

// Draft rows have no unread dot or avatar, so their text starts 18 pixels in.
void paintDraftRow(QPainter& painter, const QRect& row, const Record& draft, bool hovered) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    fillRowBackground(painter, row, false, hovered);
    QRect first(row.left() + 18, row.top() + firstLineTop, row.width() - 18 - rightPad,
                firstLineHeight);

    QString time;
    bool scheduled = false;
    // A draft with a parseable send_at counts as scheduled. It shows that time as a later label in
    // local time, in semibold brand colour. Other drafts show their last update time in the faint
    // colour.
    if (auto sendAt = parseTime(draft.text("send_at"))) {
        time = QCoreApplication::translate("RowPainting", "Scheduled · ") +
               laterLabel(sendAt->toLocalTime());
        scheduled = true;
    } else {
        time = listTime(draft.text("updated_at"));
    }
    QFont timeFont = uiFont(12, scheduled ? Weight::SemiBold : Weight::Regular);
    int timeWidth = QFontMetrics(timeFont).horizontalAdvance(time);
    // The time is right-aligned across the whole first line. Its unelided width then decides where
    // the recipient must stop.
    drawElided(painter, first, time, timeFont, themeColor(scheduled ? brand() : faint()),
               Qt::AlignRight);
    // The recipient ends 8 pixels before the time. A local draft steps a further 18 pixels for its
    // 16-pixel upload icon, plus 6 pixels of gap.
    int right = first.right() - timeWidth - 8;
    if (draft.isTrue("local")) {
        right -= 18;
        paintIcon(painter, QRectF(right, first.top() + 2, 16, 16), Icon::CloudUpload,
                  themeColor(faint()));
        right -= 6;
    }
    // The "[Draft] " prefix is drawn first at the left, and the recipient starts at its drawn
    // width.
    int used = drawElided(painter, first, QCoreApplication::translate("RowPainting", "[Draft] "),
                          uiFont(14, Weight::SemiBold), themeColor(flagRed()));
    drawElided(painter,
               QRect(first.left() + used, first.top(), right - first.left() - used, first.height()),
               draftRecipient(draft), uiFont(14, Weight::Medium), themeColor(ink()));
    QRect second = first.translated(0, firstLineHeight).adjusted(0, 0, 0, -1);
    drawElided(painter, second, rowSubject(draft), uiFont(13), themeColor(ink()));
    drawElided(painter, second.translated(0, lineHeight), draftBody(draft), uiFont(12.5),
               themeColor(sub()));
    painter.restore();
}

void paintHeading(QPainter& painter, const QRect& row, const QString& text) {
    painter.save();
    painter.fillRect(row, themeColor(surface()));
    // The text box is inset 14 pixels from the top and 5 from the bottom, and the text is centred
    // within it, so headings sit low in their row.
    drawElided(painter, row.adjusted(18, 14, -rightPad, -5), text, uiFont(12.5, Weight::SemiBold),
               themeColor(sub()));
    painter.restore();
}

void paintSearchAllRow(QPainter& painter, const QRect& row, const QRect& button, bool hovered) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(row, themeColor(surface()));
    painter.setPen(QPen(themeColor(line()), 1));
    painter.setBrush(hovered ? themeColor(hoverTint()) : Qt::transparent);
    // The rectangle is inset by half a pixel so the 1-pixel pen falls on whole pixels.
    painter.drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    QFont font = uiFont(13.5, Weight::Medium);
    int textWidth = QFontMetrics(font).horizontalAdvance(shownText(texts::searchAllFolders));
    // The 18-pixel icon, an 8-pixel gap and the text are centred as one group. With a 120-pixel
    // text, the group is 146 wide and starts 73 pixels left of the button's centre.
    int left = button.center().x() - (18 + 8 + textWidth) / 2;
    paintIcon(painter, QRectF(left, button.center().y() - 9, 18, 18), Icon::Search,
              themeColor(ink()));
    // The text box gets 2 pixels beyond the measured width so rounding cannot elide the label.
    drawElided(painter, QRect(left + 26, button.top(), textWidth + 2, button.height()),
               shownText(texts::searchAllFolders), font, themeColor(ink()));
    // The explanatory note sits 6 pixels under the button, 34 pixels tall and 12 pixels in from
    // each side, and wraps onto several lines when needed.
    QRect note(row.left() + 12, button.bottom() + 6, row.width() - 24, 34);
    painter.setFont(uiFont(12));
    painter.setPen(themeColor(faint()));
    painter.drawText(
        note, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
        QCoreApplication::translate("RowPainting",
                                    "Archive, Sent and every other folder of all your accounts"));
    painter.restore();
}

} // namespace tarnwick
