/*
 * Normalises, hit-tests, moves and places handles for inclusive selection rectangles, and scales
 * pixel sizes from an unscaled screen.
 */
#include "capture/geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vt {

void NormaliseRect(Rect& rect) {
    if (rect.right < rect.left) std::swap(rect.left, rect.right);
    if (rect.bottom < rect.top) std::swap(rect.top, rect.bottom);
}

Rect Normalised(Rect rect) {
    NormaliseRect(rect);
    return rect;
}

bool PointInRect(Rect& rect, int x, int y) {
    NormaliseRect(rect);
    return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
}

void MoveSelectionTo(Rect& rect, int x, int y) {
    // Right and bottom move by the offset before left and top are overwritten. For example, {10,
    // 20, 30, 40} moved to (15, 25) becomes {15, 25, 35, 45}.
    rect.right += x - rect.left;
    rect.bottom += y - rect.top;
    rect.left = x;
    rect.top = y;
}

namespace {

// The square around a centre given in half pixels (2 * centre), each bound truncated toward
// zero after adding or subtracting `reach`.
Rect HandleAround(long long doubledX, long long doubledY, int reach) {
    auto bound = [](long long doubled, int offset) {
        return static_cast<int>((doubled + 2 * offset) / 2);  // division truncates toward zero
    };
    return {bound(doubledX, -reach), bound(doubledY, -reach), bound(doubledX, reach),
            bound(doubledY, reach)};
}

}  // namespace

Handles ComputeHandles(const Rect& r, int reach) {
    // The coordinates are doubled in 64 bits so that middle handles keep a half-pixel centre and
    // the sums cannot overflow. For left 0, right 5 and reach 2, the top-middle handle spans (5 -
    // 4) / 2 = 0 to (5 + 4) / 2 = 4.
    const long long l = 2LL * r.left, t = 2LL * r.top, rt = 2LL * r.right, b = 2LL * r.bottom;
    const long long cx = 0LL + r.left + r.right, cy = 0LL + r.top + r.bottom;
    auto at = [reach](long long x, long long y) { return HandleAround(x, y, reach); };
    return {at(l, t), at(cx, t), at(rt, t), at(l, cy), at(rt, cy), at(l, b), at(cx, b), at(rt, b)};
}

int Scaled(int pixels, double scale) {
    // Example: 70 at scale 1.5 gives 105, and 0 at any scale gives 1.
    return std::max(1, static_cast<int>(std::lround(pixels * scale)));
}

}  // namespace vt
