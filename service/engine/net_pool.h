#pragma once
// The line recognizer's networks, one per input width, all loaded and run once at start and kept
// for the life of the service: loading one costs more than reading many lines on it, and the six
// together hold about 230 MB. A network runs one input at a time.

#include <cstddef>
#include <memory>
#include <mutex>
#include <opencv2/core/mat.hpp>
#include <opencv2/dnn.hpp>
#include <vector>

#include "service/engine/model_files.h"

namespace vt::ocrd {

// The recognizer reads crops scaled to this height.
inline constexpr int kLineHeight = 48;

class NetPool {
  public:
    // Loads every recognizer of `files` and runs it once on a blank line. Throws ModelError
    // naming the file when one cannot be loaded or run, or gives other than `classes` values per
    // output frame (the characters of the list, the blank and the space).
    NetPool(const ModelFiles& files, int classes);

    // The input widths of the networks, narrowest first.
    const std::vector<int>& Widths() const { return widths_; }

    // The output of network `index` for `blob`, once no other thread runs it.
    cv::Mat Forward(std::size_t index, const cv::Mat& blob);

  private:
    struct Net {
        cv::dnn::Net net;
        std::mutex running;
    };
    std::vector<int> widths_;
    std::vector<std::unique_ptr<Net>> nets_;
};

}  // namespace vt::ocrd
