// A service that builds widgets of its own: the layering check must refuse this folder.
#include <QtWidgets/QWidget>
