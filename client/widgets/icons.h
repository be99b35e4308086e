#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QPainter;
class QRectF;

namespace tarnwick {

// The app's icons: glyphs of the Material Icons font that ships inside the app, so they look
// the same on every desktop. Values are the font's code points.
enum class Icon : char16_t {
    Mail = 0xe158,
    Edit = 0xe3c9,
    Sync = 0xe627,
    CloudOff = 0xe2c1,
    CloudDone = 0xe2bf,
    CloudUpload = 0xe2c3,
    DoneAll = 0xe877,
    Drafts = 0xe151,
    Flag = 0xe153,
    OutlinedFlag = 0xe16e,
    SearchOff = 0xea76,
    Inbox = 0xe156,
    Folder = 0xe2c7,
    AtSign = 0xe0e6,
    History = 0xe889,
    Logout = 0xe9ba,
    OpenInNew = 0xe89e,
    Attachment = 0xe226,
    Error = 0xe000,
    ExpandMore = 0xe5cf,
    ExpandLess = 0xe5ce,
    ChevronRight = 0xe5cc,
    ArrowDown = 0xe313,
    ArrowUp = 0xe316,
    Menu = 0xe5d2,
    Search = 0xe8b6,
    Close = 0xe5cd,
    Info = 0xe88f,
    Archive = 0xe149,
    Delete = 0xe872,
    DeleteOutline = 0xe92e,
    MarkUnread = 0xe159,
    MarkRead = 0xe151,
    Add = 0xe145,
    Workspaces = 0xe1a0,
    Rule = 0xf1c2,
    Report = 0xe160,
    Schedule = 0xe8b5,
    Snooze = 0xe046,
    ArrowBack = 0xe5c4,
    MailOutline = 0xe0e1,
    Send = 0xe163,
};

// The icon font's family, loaded from the app's resources on first use.
QString iconFontFamily();

// Draws the glyph centred in `box`, sized to its smaller side.
void paintIcon(QPainter& painter, const QRectF& box, Icon icon, const QColor& color);

// The glyph on a transparent square of `size` logical pixels.
QPixmap iconPixmap(Icon icon, const QColor& color, int size, qreal devicePixelRatio = 1.0);

// The glyph as an icon for buttons and menus, sharp at 1x and 2x.
QIcon makeIcon(Icon icon, const QColor& color, int size = 18);

} // namespace tarnwick
