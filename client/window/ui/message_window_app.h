#pragma once

#include "client/base/window_arguments.h"

namespace tarnwick {

// Runs this instance as a window that shows one message; returns the exit code.
int runMessageWindow(const MessageWindowArguments& arguments);

} // namespace tarnwick
