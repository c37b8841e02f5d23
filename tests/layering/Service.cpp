// A service that reaches into the windows: the layering check must refuse this folder.
#include "tests/layering/Service.h"
#include "app/Unit1.h"
