/*
 * Places points and rectangles on the screens of the desktop, in desktop pixels. ScreenAt picks
 * the screen nearest a point, and OnScreens bounds the parts of a rectangle that lie on any
 * screen.
 */
#include "capture/desktop_layout.h"

#include <algorithm>

namespace vt {

namespace {

// How far a point lies outside a rectangle, squared; 0 inside.
long long DistanceSquared(const Rect& r, Point p) {
    // Edges are inclusive: a point on right or bottom counts as inside.
    const long long dx = p.x < r.left ? r.left - p.x : p.x > r.right ? p.x - r.right : 0;
    const long long dy = p.y < r.top ? r.top - p.y : p.y > r.bottom ? p.y - r.bottom : 0;
    return dx * dx + dy * dy;
}

}  // namespace

DesktopLayout::DesktopLayout(std::vector<ScreenPlace> screens) : screens_(std::move(screens)) {}

const ScreenPlace& DesktopLayout::ScreenAt(Point point) const {
    // Ties go to the earliest screen in the list, because min_element returns the first smallest.
    // A point at (2000, 500) with screens spanning x 0–1919 and 1920–3839 is on the second screen,
    // at distance 0.
    return *std::min_element(
        screens_.begin(), screens_.end(), [point](const ScreenPlace& a, const ScreenPlace& b) {
            return DistanceSquared(a.pixels, point) < DistanceSquared(b.pixels, point);
        });
}

Rect DesktopLayout::OnScreens(const Rect& rect) const {
    // {0, 0, -1, -1} is returned when the rectangle touches no screen.
    Rect box{0, 0, -1, -1};
    bool any = false;
    for (const ScreenPlace& screen : screens_) {
        const Rect& s = screen.pixels;
        const Rect part{std::max(rect.left, s.left), std::max(rect.top, s.top),
                        std::min(rect.right, s.right), std::min(rect.bottom, s.bottom)};
        if (part.left > part.right || part.top > part.bottom) continue;
        // With those screens, {1800, 100, 2100, 300} splits into {1800, 100, 1919, 300} and {1920,
        // 100, 2100, 300}, which are bounded back to {1800, 100, 2100, 300}. The bound can cover
        // gaps between screens.
        box = any ? Rect{std::min(box.left, part.left), std::min(box.top, part.top),
                         std::max(box.right, part.right), std::max(box.bottom, part.bottom)}
                  : part;
        any = true;
    }
    return box;
}

}  // namespace vt
