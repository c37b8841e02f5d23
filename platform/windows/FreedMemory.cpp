// Windows' heap takes blocks of half a megabyte and more straight from the system and gives
// them back when freed; what stays is the C run-time heap's, which _heapmin hands back.
#include "platform/FreedMemory.h"

#include <malloc.h>

void returnLargeBlocksWhenFreed()
{
}

void returnFreedPages()
{
    _heapmin();
}
