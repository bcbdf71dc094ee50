#pragma once
// The text-line detector: a DB network that gives, for every pixel, the probability that it
// lies in a line of text.

#include <mutex>
#include <opencv2/core/mat.hpp>
#include <opencv2/dnn.hpp>
#include <string>
#include <vector>

#include "service/engine/text_boxes.h"

namespace vt::ocrd {

class TextDetector {
  public:
    // Throws ModelError when the model cannot be loaded.
    explicit TextDetector(const std::string& modelFile);

    // The text regions of `image` (8-bit blue-green-red). One picture at a time; callers on
    // other threads wait.
    std::vector<TextRegion> Detect(const cv::Mat& image);

  private:
    std::string modelFile_;
    std::mutex mutex_;
    cv::dnn::Net net_;
};

}  // namespace vt::ocrd
