/*
 * Chooses the size at which the detector sees a picture and how that size is split into bands.
 * DetectorInputFor scales the picture within the header's limits, rounds each side to the stride
 * and reports the per-axis scale it actually obtained. BandsFor lays overlapping horizontal bands
 * over that size.
 */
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
        // Example: for 7680x4320, max(1280/7680, 2/3) is 2/3, but sqrt(3,686,400 / 33,177,600) is
        // 1/3. The area limit wins, and the input becomes 2560x1440.
        double area = static_cast<double>(width) * height;
        scale = std::min(std::max(static_cast<double>(kMaxDetectorSide) / longer, kMinScale),
                         std::sqrt(kMaxDetectorArea / area));
    }
    auto stride = [](double side) {
        return std::max(32, static_cast<int>(std::lround(side / 32)) * 32);
    };
    DetectorInput input;
    input.width = stride(width * scale);
    input.height = stride(height * scale);
    // The scales come from the rounded sides, so they can differ by axis: 320x200 is doubled to
    // 640x400, whose height rounds to 416, giving scaleY 2.08.
    input.scaleX = static_cast<double>(input.width) / width;
    input.scaleY = static_cast<double>(input.height) / height;
    return input;
}

Bands BandsFor(const DetectorInput& input) {
    Bands bands;
    long area = static_cast<long>(input.width) * input.height;
    if (area <= kMaxBandArea) {
        bands.tops = {0};
        bands.rows = input.height;
        return bands;
    }
    bands.rows = static_cast<int>(kMaxBandArea / input.width / 32 * 32);
    // Example for 2560x1440: rows = 942,080 / 2560 = 368, floored to 352. The bands step by 224,
    // and the last is pulled up to 1088, so the tops are 0, 224, 448, 672, 896 and 1088.
    for (int top = 0;; top += bands.rows - kBandOverlap) {
        top = std::min(top, input.height - bands.rows);  // the last band ends at the bottom
        bands.tops.push_back(top);
        if (top + bands.rows >= input.height) break;
    }
    return bands;
}

}  // namespace vt::ocrd
