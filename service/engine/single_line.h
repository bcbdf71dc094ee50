#pragma once
// A picture of one line of text on a plain ground and nothing else (a word or a few copied from
// a button, a label, a title bar) needs no detector: the line's box comes from its ink.

#include <opencv2/core/mat.hpp>
#include <optional>

#include "service/engine/box.h"

namespace vt::ocrd {

// Pictures at most this high may be read as one line.
inline constexpr int kMaxSingleLineHeight = 48;

// The box of the one line that `picture` (8-bit blue-green-red) shows, grown as the detector
// grows a line's core; nothing when the picture may show more or other than one whole line: it
// is higher than kMaxSingleLineHeight, its border is not of one colour (a gradient, a frame, a
// line cut by the edge), or its ink rows are parted by an empty band (two lines).
std::optional<Box> SingleLineBox(const cv::Mat& picture);

}  // namespace vt::ocrd
