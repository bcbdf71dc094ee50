/*
 * Tells a Wayland session from others by Qt's platform name and, under XWayland on xcb, by the
 * session's environment variables.
 */
#include "platform/qt/session_kind.h"

#include <QGuiApplication>
#include <QtGlobal>

namespace vt {

bool WaylandPlatform() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool WaylandSession() {
    if (WaylandPlatform()) return true;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

}  // namespace vt
