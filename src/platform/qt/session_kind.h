#pragma once
// Whether the desktop session is a Wayland one. There the program cannot read the screen or
// see keys meant for other windows itself, even through XWayland, and goes through the desktop
// portal instead.

namespace vt {

// True on Qt's wayland platform, and on its xcb platform when the session is a Wayland one
// (XWayland: WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland"). False on other platforms
// (X11 sessions, offscreen). Needs a QGuiApplication.
bool WaylandSession();

// True on Qt's wayland platform itself.
bool WaylandPlatform();

}  // namespace vt
