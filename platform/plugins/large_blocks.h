#pragma once

// How the process's allocator treats blocks of several megabytes, such as a long
// player record on its way between the store, the plug-ins and the module.

namespace plugins {

// From now on a freed large block stays in the process for the next one instead of
// going back to the system at once (blocks up to 32 MiB; up to 64 MiB of free memory
// at the top of a heap is kept). Each fresh mapping costs a fault for every page at
// its first touch, which on a virtual machine made a few copies of a 2.5 MB record
// cost more than the work on it. An explicit malloc_trim still hands everything back.
// Safe to call more than once; does nothing where the C library is not glibc.
void keepLargeBlocks();

}  // namespace plugins
