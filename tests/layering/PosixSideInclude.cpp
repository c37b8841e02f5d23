// Planted by the layering test above the services: a system's side of them is theirs alone.
#include "platform/posix/FileDescriptor.h"
