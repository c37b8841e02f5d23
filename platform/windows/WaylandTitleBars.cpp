// Windows draws every window's title bar itself: there is no compositor to ask, and Qt's
// own choice of platform stands.
#include "platform/WaylandTitleBars.h"

std::optional<bool> waylandCompositorDrawsTitleBars()
{
    return std::nullopt;
}

QByteArray platformForAWholeTitle()
{
    return {};
}
