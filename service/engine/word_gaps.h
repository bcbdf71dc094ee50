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

// The ink of a line crop (8-bit blue-green-red): the pixels on the minority side of an Otsu
// threshold of its brightness, so dark text on light ground and light on dark alike.
InkProfile InkOf(const cv::Mat& crop);

// For each of the symbols read at the columns `centres` (left to right): the widest run of
// empty columns between it and the one before, in ink heights. 0 for the first symbol.
std::vector<double> GapsBefore(const InkProfile& ink, const std::vector<double>& centres);

}  // namespace vt::ocrd
