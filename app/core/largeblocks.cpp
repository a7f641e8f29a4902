// SPDX-License-Identifier: MIT
#include "largeblocks.h"

#include <cstdlib> // names the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseLargeBlocksWhenFreed()
{
#if defined(__GLIBC__)
    // Images of a window's size are kept by their items and made again only when
    // the size changes, so mapping them apart costs little.
    constexpr int kMappedFrom = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
#endif
}
