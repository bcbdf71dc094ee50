#include "service/engine/detector_input.h"

#include <algorithm>
#include <cmath>

namespace vt::ocrd {

DetectorInput DetectorInputFor(int width, int height) {
    int longer = std::max(width, height);
    double scale = 1;
    if (longer < kMinDetectorSide) {
        scale = std::min(kMaxEnlargement, static_cast<double>(kMinDetectorSide) / longer);
    } else if (longer > kMaxDetectorSide) {
        scale = static_cast<double>(kMaxDetectorSide) / longer;
    }
    auto stride = [](double side) {
        return std::max(32, static_cast<int>(std::lround(side / 32)) * 32);
    };
    DetectorInput input;
    input.width = stride(width * scale);
    input.height = stride(height * scale);
    input.scaleX = static_cast<double>(input.width) / width;
    input.scaleY = static_cast<double>(input.height) / height;
    return input;
}

}  // namespace vt::ocrd
