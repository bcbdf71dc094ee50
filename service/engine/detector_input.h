#pragma once
// The size at which the text detector looks at a picture.

#include <vector>

namespace vt::ocrd {

// Small pictures are enlarged until their longer side reaches this, at most by kMaxEnlargement:
// the detector finds small text better at that size.
inline constexpr int kMinDetectorSide = 640;
inline constexpr double kMaxEnlargement = 4.0;
// Larger pictures are reduced until their longer side fits this: the detector's memory grows
// with the area (190 MB at 1280x736, 310 MB at 1600x896), and screen text of 15 pixels is still
// found at two thirds of its size.
inline constexpr int kMaxDetectorSide = 1280;

// Inputs of a larger area than a reduced 16:9 screen are run in bands of this area at most,
// sharing kBandOverlap rows: the network's memory stays at that of one band whatever the shape
// of the picture (a square 8192x8192 picture would take 330 MB at 1280x1280).
inline constexpr long kMaxBandArea = 1280L * 736;
inline constexpr int kBandOverlap = 128;

struct DetectorInput {
    int width = 0;  // multiples of 32, the detector's stride
    int height = 0;
    double scaleX = 1;  // detector pixels per picture pixel
    double scaleY = 1;
};

DetectorInput DetectorInputFor(int width, int height);

// The first rows of the bands that cover `input`, in order, and the rows of each band (multiples
// of 32, the detector's stride). One band when the input's area is within kMaxBandArea.
struct Bands {
    std::vector<int> tops;
    int rows = 0;
};
Bands BandsFor(const DetectorInput& input);

}  // namespace vt::ocrd
