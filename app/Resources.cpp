/*
 * Registers the Qt resource collection; the macro has to stay outside any namespace.
 */
#include "Resources.h"

#include <QtGlobal>

void registerResources()
{
    Q_INIT_RESOURCE(varnex);
}
