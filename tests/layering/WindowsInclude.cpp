// Planted by the layering test: the Windows headers are refused as the POSIX ones are, by
// whichever case they are written in.
#include <Windows.h>
