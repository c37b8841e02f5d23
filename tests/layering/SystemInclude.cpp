// Planted by the layering test into a library above a system's side of the services: the
// build must refuse a system's own header there.
#include <fcntl.h>
