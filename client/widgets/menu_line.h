#pragma once

#include "client/widgets/icons.h"

#include <QString>

class QAction;
class QMenu;

namespace tarnwick {

// Adds a menu entry drawn as an icon in the muted colour, a title and, when not empty, a
// fainter second line. The returned action is triggered when the entry is chosen.
QAction* addMenuLine(QMenu* menu, Icon icon, const QString& title, const QString& subtitle);

} // namespace tarnwick
