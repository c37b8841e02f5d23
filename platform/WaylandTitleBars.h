#pragma once

#include <QByteArray>
#include <optional>

// Does the Wayland compositor that WAYLAND_DISPLAY names (as libwayland-client finds it)
// draw windows' title bars itself: does it offer the decoration manager of xdg-shell or
// KDE's? Nothing when no compositor answers.
std::optional<bool> waylandCompositorDrawsTitleBars();

// The Qt platform to start on, or empty for Qt's own choice. Where Qt would pick Wayland
// but the compositor draws no title bars (GNOME's), Qt draws one of its own inside the
// window, and at the designed 238 pixels it cuts the caption short; the X server the
// compositor runs beside it (XWayland) gives the window a title bar of the desktop's own,
// as every X program has, with the whole caption. A platform the user chose stands.
QByteArray platformForAWholeTitle();
