#pragma once
// A decoded picture in plain memory, as the service's own decoders give it.

#include <cstdint>
#include <vector>

namespace vt::ocrd {

struct RgbImage {
    int width = 0;
    int height = 0;
    // Rows from the top, three bytes per pixel in the order blue, green, red, no row padding.
    std::vector<std::uint8_t> bgr;
};

}  // namespace vt::ocrd
