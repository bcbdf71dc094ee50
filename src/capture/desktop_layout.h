#pragma once
// Where the screens lie on the desktop, in device pixels, and how far each one is scaled: the
// screen that holds a point and the part of a selection that lies on the screens.

#include <vector>

#include "capture/geometry.h"

namespace vt {

struct ScreenPlace {
    Rect pixels;       // inclusive device-pixel bounds, in desktop coordinates
    double scale = 1;  // device pixels per logical pixel
};

class DesktopLayout {
  public:
    // `screens` holds at least one screen.
    explicit DesktopLayout(std::vector<ScreenPlace> screens);

    const std::vector<ScreenPlace>& Screens() const { return screens_; }
    // The screen that holds the point, or the nearest one when none does.
    const ScreenPlace& ScreenAt(Point point) const;
    // The part of a normalised rectangle that the screens show: the bounding box of its
    // intersections with them, empty (right < left) when it lies on none.
    Rect OnScreens(const Rect& rect) const;

  private:
    std::vector<ScreenPlace> screens_;
};

}  // namespace vt
