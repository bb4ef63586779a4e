#include "large_blocks.h"

#include <cstdlib>  // says whether the C library is glibc

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace plugins {

void keepLargeBlocks() {
#ifdef __GLIBC__
    // Both are set: setting either turns off glibc's own adjustment of the other.
    constexpr int kLargestHeapBlock = 32 << 20;
    constexpr int kFreeTopKept = 64 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, kFreeTopKept);
#endif
}

}  // namespace plugins
