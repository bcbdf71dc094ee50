#pragma once
// From the text detector's probability map to the boxes of the text regions it shows.

#include <opencv2/core/mat.hpp>
#include <vector>

#include "service/engine/box.h"

namespace vt::ocrd {

// A pixel belongs to text above this probability.
inline constexpr float kTextThreshold = 0.3f;
// A region is kept when the mean probability of its pixels reaches this.
inline constexpr float kMinRegionScore = 0.6f;
// Regions whose smaller side is shorter (in map pixels) are noise. A lone narrow glyph ("}" on a
// line of its own) has a core of 4 pixels or so.
inline constexpr int kMinRegionSide = 3;
// The detector marks a shrunk core of each text region; the core grows back on every side by
// its area times this over its perimeter.
inline constexpr double kUnclipRatio = 1.6;

struct TextRegion {
    Box box;   // the grown region, in picture pixels, clipped to the picture
    Box core;  // the region as the map shows it, in picture pixels
    float score = 0;
};

// A region at the top or bottom edge whose core is lower than this share of the median core
// height of the regions away from those edges is the lower or upper part of a line cut by the
// selection.
inline constexpr double kMinWholeShare = 0.7;

// The boxes of the regions that hold whole lines: a line cut by the top or bottom edge of the
// selection (its core reaches the edge, or its box does and its core is low beside the other
// lines') shows only part of its glyphs, and reading it gives garbage. A whole line touching the
// edge is kept.
std::vector<Box> WholeRegions(const std::vector<TextRegion>& regions, int height);

// The text regions of `probability` (CV_32F, one value per detector input pixel), in the
// picture's coordinates: map coordinates divided by `scaleX` and `scaleY`, clipped to `width` x
// `height`.
std::vector<TextRegion> FindTextRegions(const cv::Mat& probability, double scaleX, double scaleY,
                                        int width, int height);

}  // namespace vt::ocrd
