#pragma once

namespace tarnwick {

// Hands memory the allocator holds but no longer uses back to the operating system. Called
// after the big one-off steps (opening the cache, a full sync), whose transient buffers would
// otherwise stay in the process for its lifetime. Does nothing where the allocator has no
// such call.
void returnFreedMemory();

} // namespace tarnwick
