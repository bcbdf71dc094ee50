#pragma once
// The size at which the text detector looks at a picture.

namespace vt::ocrd {

// Small pictures are enlarged until their longer side reaches this, at most by kMaxEnlargement:
// the detector finds small text better at that size.
inline constexpr int kMinDetectorSide = 640;
inline constexpr double kMaxEnlargement = 4.0;
// Larger pictures are reduced until their longer side fits this: the detector's memory grows
// with the area (190 MB at 1280x736, 310 MB at 1600x896), and screen text of 15 pixels is still
// found at two thirds of its size.
inline constexpr int kMaxDetectorSide = 1280;

struct DetectorInput {
    int width = 0;  // multiples of 32, the detector's stride
    int height = 0;
    double scaleX = 1;  // detector pixels per picture pixel
    double scaleY = 1;
};

DetectorInput DetectorInputFor(int width, int height);

}  // namespace vt::ocrd
