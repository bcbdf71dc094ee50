#pragma once
// The screen-copy backends and what they share. Only screen_grab*.cpp and their tests include
// this.

#include "platform/qt/screen_grab.h"

namespace vt {

// The desktop portal's screenshot, which a Wayland session takes for the program: no program
// may read the screen itself there, through XWayland neither.
std::unique_ptr<ScreenSource> PortalScreenSource();
// The root window of the X server that Qt talks to; nothing when the platform is not X11.
std::unique_ptr<ScreenSource> X11ScreenSource();
// Each Qt screen grabbed on its own and placed at its top-left corner, which Qt keeps in device
// pixels when it scales.
std::unique_ptr<ScreenSource> QtScreenSource();

// The smallest rectangle holding every screen.
QRect BoundingBox(const std::vector<ScreenArea>& screens);
// Paints black every pixel of the copy that no screen shows.
void BlackOutsideScreens(DesktopCopy& copy);

}  // namespace vt
