#pragma once

namespace tarnwick {

// Hands memory the allocator holds but no longer uses back to the operating system. Called
// after the big one-off steps (opening the cache, a full sync), whose transient buffers would
// otherwise stay in the process for its lifetime, and once the store has been quiet for a while
// after the user's work. Does nothing where the allocator has no such call.
void returnFreedMemory();

// Makes every buffer of a mebibyte or more a mapping of its own, returned to the operating
// system as soon as it is freed. The allocator would otherwise raise that size as large buffers
// come and go (to tens of mebibytes), and the transient buffers of each cache write, search index
// build and sync would stay in the process. Called once at start, before any work.
void returnLargeBuffersWhenFreed();

} // namespace tarnwick
