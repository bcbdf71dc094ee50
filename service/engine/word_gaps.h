#pragma once
// Word spaces from the picture: the recognizer often reads "int main(" as "intmain(", so a space
// goes wherever the ink of the line shows a gap as wide as a word space.

#include <opencv2/core/mat.hpp>
#include <vector>

namespace vt::ocrd {

// A run of empty columns at least this many ink heights wide is a word gap.
inline constexpr double kMinWordGap = 0.2;

struct InkProfile {
    std::vector<bool> columns;  // whether each column of the line holds ink
    int height = 0;             // rows from the first to the last that hold ink
};

// The ink of a line crop (8-bit blue-green-red): the pixels on the minority side of an Otsu
// threshold of its brightness, so dark text on light ground and light on dark alike.
InkProfile InkOf(const cv::Mat& crop);

// For each of the symbols read at the columns `centres` (left to right): whether a word gap lies
// between it and the one before. The first symbol never has one.
std::vector<bool> WordGapsBefore(const InkProfile& ink, const std::vector<double>& centres);

}  // namespace vt::ocrd
