#pragma once

#include <QCoroTask>

class QDialog;
class QLabel;
class QWidget;

namespace tarnwick {

// Ends when the dialog has finished or gone away.
QCoro::Task<> untilClosed(QDialog* dialog);

// The bold 17-point title at the top of the organizing dialogs.
QLabel* dialogTitle(const QString& text, QWidget* parent);

} // namespace tarnwick
