#pragma once

namespace tarnwick {

// Installs the real platform services of a desktop application (browser, clipboard, file
// chooser, extra windows). Needs a QApplication.
void installDesktopPlatform();

} // namespace tarnwick
