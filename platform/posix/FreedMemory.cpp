#include "platform/FreedMemory.h"

#include <malloc.h>

void returnLargeBlocksWhenFreed()
{
    // Fixing the threshold also stops the allocator from raising it after each large free.
    constexpr int largeBlockBytes = 256 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
}

void returnFreedPages()
{
    ::malloc_trim(0);
}
