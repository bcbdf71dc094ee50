#pragma once
// The current pointer shape and position from the X server (XFixes).

#include <optional>

#include "capture/capture_state.h"

namespace vt {

// Nothing when the platform is not X11 or the server lacks XFixes. The position is in desktop
// pixels, those of the root window.
std::optional<CursorSnapshot> X11CursorSnapshot();

}  // namespace vt
