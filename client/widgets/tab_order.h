#pragma once

class QWidget;

namespace tarnwick {

// Makes Tab walk the controls inside `root` in the order its layouts place them: rows left
// to right, columns top to bottom, nested as they are drawn. Without it Tab follows the
// order the widgets were made, and controls a screen rebuilds later (the sidebar's entries,
// the reader's toolbar) go to the end of the chain. Call it again after such a rebuild.
void followLayoutInTabOrder(QWidget* root);

} // namespace tarnwick
