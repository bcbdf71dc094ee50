#pragma once
// Pixels with an alpha channel laid on a white ground, in integers.

#include <cstdint>

namespace vt::ocrd {

// `width` pixels of blue, green, red, alpha from `bgra` to blue, green, red in `bgr`, each level
// rounded to the nearest (255 is odd: no ties).
inline void AlphaOverWhite(const std::uint8_t* bgra, std::uint8_t* bgr, int width) {
    for (int x = 0; x < width; ++x, bgra += 4, bgr += 3) {
        const unsigned alpha = bgra[3];
        for (int c = 0; c < 3; ++c) {
            bgr[c] = static_cast<std::uint8_t>((bgra[c] * alpha + 255 * (255 - alpha) + 127) / 255);
        }
    }
}

}  // namespace vt::ocrd
