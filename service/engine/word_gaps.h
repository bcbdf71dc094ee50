#pragma once
// Word spaces come from the picture: the recognizer often reads "int main(" as "intmain(", so
// the gaps in the ink of the line between the characters it read tell where words end.

#include <opencv2/core/mat.hpp>
#include <vector>

namespace vt::ocrd {

struct InkProfile {
    std::vector<bool> columns;  // whether each column of the line holds ink
    int height = 0;             // rows from the first to the last that hold ink
};

// The ink of a line crop (8-bit blue-green-red): an Otsu threshold of its brightness splits
// ink (the smaller side, so dark text on light ground and light on dark alike) from ground;
// then every pixel a quarter of the way from the ground's brightness to the ink's counts as
// ink, so that the faint edges of small anti-aliased letters do not open gaps inside words.
InkProfile InkOf(const cv::Mat& crop);

// For each of the symbols read at the columns `centres` (left to right): the widest run of
// empty columns between it and the one before, in ink heights. 0 for the first symbol.
std::vector<double> GapsBefore(const InkProfile& ink, const std::vector<double>& centres);

}  // namespace vt::ocrd
