/*
 * One instance per process, made on first use and shared by every caller.
 */
#include "client/window/live_folder_calls.h"

namespace tarnwick {

LiveFolderCalls& liveFolderCalls() {
    static LiveFolderCalls calls;
    return calls;
}

} // namespace tarnwick
