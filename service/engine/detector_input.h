#pragma once
// The size at which the text detector looks at a picture.

namespace vt::ocrd {

// Small pictures are enlarged until their longer side reaches this, at most by kMaxEnlargement:
// the detector finds small text better at that size.
inline constexpr int kMinDetectorSide = 640;
inline constexpr double kMaxEnlargement = 4.0;
// Larger pictures are reduced until their longer side fits this; the detector's memory and time
// grow with the area.
inline constexpr int kMaxDetectorSide = 1600;

struct DetectorInput {
    int width = 0;  // multiples of 32, the detector's stride
    int height = 0;
    double scaleX = 1;  // detector pixels per picture pixel
    double scaleY = 1;
};

DetectorInput DetectorInputFor(int width, int height);

}  // namespace vt::ocrd
