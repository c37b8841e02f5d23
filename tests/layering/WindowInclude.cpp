// Planted into a library below the windows by the layering test: the build must refuse it.
#include "app/Unit1.h"
