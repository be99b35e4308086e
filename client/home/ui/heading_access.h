#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace tarnwick {

// What a screen reader is told about a sidebar row that folds a group of rows: a button that
// can be pressed, whose state says whether the group is expanded or collapsed. Rows that fold
// nothing keep Qt's own description of a button.
QAccessibleInterface* headingAccess(const QString& className, QObject* object);

} // namespace tarnwick
