/*
 * Loads one recognizer per width, probes each on an all-zero input of that width, and runs each
 * network under its own mutex.
 */
#include "service/engine/net_pool.h"

#include <string>

namespace vt::ocrd {

NetPool::NetPool(const ModelFiles& files, int classes) {
    for (const RecognizerFile& file : files.recognizers) {
        int shape[] = {1, 3, kLineHeight, file.width};
        cv::Mat blank(4, shape, CV_32F, cv::Scalar(0));
        // Classes count the listed characters plus the blank and the space, hence the minus two;
        // 100 classes means 98 listed characters.
        auto check = [&](const cv::Mat& output) {
            if (output.dims != 3 || output.size[0] != 1)
                return std::string("its output is not a row of frames");
            if (output.size[2] == classes) return std::string();
            // Beside the characters of the list: the blank and the space.
            return "it reads " + std::to_string(output.size[2] - 2) + " characters but " +
                   files.charset + " lists " + std::to_string(classes - 2);
        };
        auto net = std::make_unique<Net>();
        net->net = LoadCheckedNet(file.path, "line recognizer", blank, check);
        widths_.push_back(file.width);
        nets_.push_back(std::move(net));
    }
}

cv::Mat NetPool::Forward(std::size_t index, const cv::Mat& blob) {
    Net& net = *nets_[index];
    std::lock_guard lock(net.running);
    net.net.setInput(blob);
    // Cloned so that the caller's matrix does not share the network's output memory, which the
    // next run may reuse.
    return net.net.forward().clone();
}

}  // namespace vt::ocrd
