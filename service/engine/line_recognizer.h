#pragma once
// The line recognizer: a CTC network that reads the characters of one line of text from a crop
// scaled to 48 pixels high. Copies prepared for several input widths; a line is read by the
// narrowest copy it fits, and lines wider than the widest copy are read in parts.

#include <opencv2/core/mat.hpp>
#include <opencv2/dnn.hpp>
#include <string>
#include <vector>

#include "service/engine/model_files.h"
#include "service/engine/net_pool.h"

namespace vt::ocrd {

struct LineSymbol {
    char32_t code = 0;  // U' ' for the recognizer's own word space
    float confidence = 0;
    double centre = 0;  // column of the crop where the symbol was read
};

class LineRecognizer {
  public:
    // Loads the character list and every width's network, each run once. Throws ModelError
    // when the list cannot be read or is empty, or a network is broken or does not read the
    // list's characters.
    explicit LineRecognizer(const ModelFiles& files);
    ~LineRecognizer();

    // The symbols of the line in `crop` (8-bit blue-green-red), left to right. Safe to call from
    // several threads: each reads on a network of its own.
    std::vector<LineSymbol> Read(const cv::Mat& crop);

    // The network that reads `crop` (the widest for a line read in parts): one line at a time.
    std::size_t CopyOf(const cv::Mat& crop) const;

  private:
    std::size_t CopyFor(int width) const;  // the narrowest copy `width` fits, else the widest
    std::vector<LineSymbol> ReadPart(const cv::Mat& scaled, int offset, double scale);

    std::vector<char32_t> charset_;  // class 1.. of the network's output; the last is the space
    NetPool nets_;
    std::vector<int> widths_;  // of the copies, narrowest first
};

}  // namespace vt::ocrd
