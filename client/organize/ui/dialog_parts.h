#pragma once

#include "client/theme/palette.h"

#include <QCoroTask>

class QDialog;
class QLabel;
class QWidget;

namespace tarnwick {

// Ends when the dialog has finished or gone away.
QCoro::Task<> untilClosed(QDialog* dialog);

// The bold 17-point title at the top of the organizing dialogs.
QLabel* dialogTitle(const QString& text, QWidget* parent);

// Plain text that wraps, in the given colour and point size.
QLabel* textLine(const QString& text, Argb colour, qreal size, QWidget* parent);

} // namespace tarnwick
