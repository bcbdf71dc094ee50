#pragma once
// An axis-aligned box in picture pixels.

#include <algorithm>

namespace vt::ocrd {

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    int CentreY() const { return (top + bottom) / 2; }
    Box United(const Box& other) const {
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }
    bool operator==(const Box&) const = default;
};

}  // namespace vt::ocrd
