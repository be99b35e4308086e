/*
 * Declares the painting entry points for list rows and the flags that choose how a message row
 * looks. Each function draws only within the row rectangle it is given.
 */
#pragma once

#include "client/base/record.h"

#include <QRect>

class QPainter;

namespace tarnwick {

struct HoverAction;

// How one message row is drawn.
struct MessageRowLook {
    bool selected = false;
    bool hovered = false;
    bool showAccount = false;
};

void paintMessageRow(QPainter& painter, const QRect& row, const Record& message,
                     const MessageRowLook& look);
void paintDraftRow(QPainter& painter, const QRect& row, const Record& draft, bool hovered);
void paintHeading(QPainter& painter, const QRect& row, const QString& text);
void paintSearchAllRow(QPainter& painter, const QRect& row, const QRect& button, bool hovered);

} // namespace tarnwick
