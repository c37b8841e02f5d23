// Planted into a library that must not see Qt Widgets by the layering test: the build must
// refuse it, although no include path would.
#include <QtWidgets/QWidget>
