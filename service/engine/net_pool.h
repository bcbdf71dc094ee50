#pragma once
// The loaded networks of the line recognizer's copies. A network runs one input at a time, so a
// copy may be loaded twice to read two lines of one width at once; each network holds 20-55 MB,
// so the pool keeps a bounded number in all and drops idle ones of other widths to load a new
// one.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <opencv2/core/mat.hpp>
#include <opencv2/dnn.hpp>
#include <string>
#include <vector>

namespace vt::ocrd {

class NetPool {
  public:
    // One model file per copy; nothing is loaded before its first use.
    explicit NetPool(std::vector<std::string> files);

    // The output of copy `copy` for `blob`: on an idle network of that copy, a newly loaded
    // one, or the first to come back. Throws ModelError when the file cannot be loaded.
    cv::Mat Forward(std::size_t copy, const cv::Mat& blob);

  private:
    struct Copy {
        std::string file;
        std::vector<cv::dnn::Net> idle;  // loaded and not running
        std::size_t loaded = 0;          // idle and running
    };

    cv::dnn::Net Take(std::size_t copy);
    void GiveBack(std::size_t copy, cv::dnn::Net net);
    bool DropIdleNetOtherThan(std::size_t copy);

    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<Copy> copies_;
    std::size_t loaded_ = 0;  // of all copies
};

}  // namespace vt::ocrd
