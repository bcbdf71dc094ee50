#pragma once
// The size at which the text detector looks at a picture.

#include <vector>

namespace vt::ocrd {

// Small pictures are enlarged until their longer side reaches this, at most by kMaxEnlargement:
// the detector finds small text better at that size.
inline constexpr int kMinDetectorSide = 640;
inline constexpr double kMaxEnlargement = 4.0;
// Larger pictures are reduced until their longer side fits this, but by no more than to
// kMinScale of their size: screen text of 15 pixels is still found at two thirds of its size,
// and not much below (a 3840x2160 screen reduced to 1280 loses most of its lines). Inputs larger
// than a band are read in bands (below).
inline constexpr int kMaxDetectorSide = 1280;
inline constexpr double kMinScale = 2.0 / 3;
// Pictures of a larger area than a 3840x2160 screen at kMinScale are reduced to this area: the
// picture at the detector's scale is held whole, four bytes a channel.
inline constexpr long kMaxDetectorArea = 2560L * 1440;

// Inputs of a larger area than a reduced 16:9 screen are run in bands of this area at most,
// sharing kBandOverlap rows: the network's memory stays at that of one band (190 MB) whatever
// the size and shape of the picture.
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
