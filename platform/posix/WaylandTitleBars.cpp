/*
 * Decides whether Qt should run on X11 because the Wayland compositor leaves title bars to its
 * clients. A short-lived connection collects the compositor's globals into a flag; that probe runs
 * only when the environment names no Qt platform, shows a Wayland session and has an X display to
 * fall back on.
 */
#include "platform/WaylandTitleBars.h"

#include <cstring>
#include <wayland-client.h>

namespace {

struct Offered {
    bool decorations = false;
};

void global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0
        || std::strcmp(interface, "org_kde_kwin_server_decoration_manager") == 0)
        static_cast<Offered*>(data)->decorations = true;
}

void globalRemoved(void*, wl_registry*, uint32_t)
{
}

const wl_registry_listener listener{&global, &globalRemoved};

} // namespace

std::optional<bool> waylandCompositorDrawsTitleBars()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return std::nullopt;
    Offered offered;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &offered);
    // The globals arrive during this roundtrip, so `offered` is complete only after it.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered)
        return std::nullopt;
    return offered.decorations;
}

QByteArray platformForAWholeTitle()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return {};
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                         || qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland");
    if (!wayland || qEnvironmentVariableIsEmpty("DISPLAY"))
        return {};
    // An empty optional does not equal false: an unanswered probe leaves the platform unset.
    return waylandCompositorDrawsTitleBars() == false ? QByteArrayLiteral("xcb") : QByteArray();
}
