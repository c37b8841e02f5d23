// Planted into the program by the layering test: the product never builds on the tests.
#include "tests/support/WindowSession.h"
