#pragma once
// The frozen copy of the desktop on a Wayland session, taken by the desktop portal.

#include <QImage>

namespace vt {

// The whole desktop in device pixels, from the portal's Screenshot call. When the portal is
// missing, refuses, fails or does not answer, tells the user why and returns a null image: the
// capture then ends as cancelled, never over a black picture. GUI thread; events are handled
// while the portal works (it may ask the user first).
QImage PortalScreenCopy();

}  // namespace vt
