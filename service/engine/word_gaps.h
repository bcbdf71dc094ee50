#pragma once
// Word spaces come from the picture: the recognizer often reads "int main(" as "intmain(", so
// the gaps in the ink of the line between the characters it read tell where words end.

#include <opencv2/core/mat.hpp>
#include <vector>

namespace vt::ocrd {

struct InkProfile {
    std::vector<bool> columns;  // whether each column of the line's text band holds ink
    int height = 0;             // the height of the band
    // For each column, the first row of ink from a little above the band (a capital's top may
    // hold too little ink to count as band); -1 for none.
    std::vector<int> tops;
};

// The ink of a line crop (8-bit blue-green-red): an Otsu threshold of its brightness splits
// ink from ground and tells their contrast; then every pixel a quarter of that contrast away
// from the ground around it counts as ink, so that the faint edges of small anti-aliased letters
// open no gaps inside words, and dark text on light ground, light on dark and text over a
// gradient alike. The band is the rows with a fair share of the ink: bits of the lines above and
// below that reach into the crop neither fill gaps nor stretch the height.
InkProfile InkOf(const cv::Mat& crop);

// For each of the symbols read at the columns `centres` (left to right): the widest run of
// empty columns that lies mostly between it and the one before, in ink heights (the margins
// before the first glyph and after the last left out). 0 for the first.
std::vector<double> GapsBefore(const InkProfile& ink, const std::vector<double>& centres);

}  // namespace vt::ocrd
