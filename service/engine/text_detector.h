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
    // Loads the model and runs it once on a small blank picture. Throws ModelError when it
    // cannot be loaded or run.
    explicit TextDetector(const std::string& modelFile);

    // The text regions of `image` (8-bit blue-green-red). One picture at a time; callers on
    // other threads wait.
    std::vector<TextRegion> Detect(const cv::Mat& image);

  private:
    std::mutex mutex_;
    cv::dnn::Net net_;
};

}  // namespace vt::ocrd
