#include "service/engine/text_detector.h"

#include <malloc.h>

#include <opencv2/imgproc.hpp>

#include "service/engine/detector_input.h"
#include "service/engine/model_files.h"

namespace vt::ocrd {
namespace {

// The detector was trained on blue-green-red pictures normalised with these per-channel means
// and deviations, in that channel order.
const cv::Scalar kMean(0.485 * 255, 0.456 * 255, 0.406 * 255);
const cv::Scalar kDeviation(0.229 * 255, 0.224 * 255, 0.225 * 255);

// After an input larger than this many pixels the network's buffers are given back.
constexpr long kKeepBuffersArea = 640L * 640;
// The side of the blank input that the network runs at start and that it is given after a large
// input: its buffers then shrink to that size.
constexpr int kSmallSide = 64;

cv::Mat SmallBlank() {
    int shape[] = {1, 3, kSmallSide, kSmallSide};
    return cv::Mat(4, shape, CV_32F, cv::Scalar(0));
}

cv::dnn::Net LoadNet(const std::string& file) {
    return LoadCheckedNet(file, "text detector", SmallBlank(), [](const cv::Mat& output) {
        bool map = output.dims == 4 && output.size[0] == 1 && output.size[1] == 1 &&
                   output.size[2] == kSmallSide && output.size[3] == kSmallSide;
        return map ? std::string() : std::string("its output is not a probability map");
    });
}

}  // namespace

TextDetector::TextDetector(const std::string& modelFile) : net_(LoadNet(modelFile)) {}

std::vector<TextRegion> TextDetector::Detect(const cv::Mat& image) {
    DetectorInput input = DetectorInputFor(image.cols, image.rows);
    cv::Mat resized, normalised;
    cv::resize(image, resized, cv::Size(input.width, input.height), 0, 0,
               input.scaleX > 1 ? cv::INTER_CUBIC : cv::INTER_AREA);
    resized.convertTo(normalised, CV_32F);
    cv::subtract(normalised, kMean, normalised);
    cv::divide(normalised, kDeviation, normalised);
    Bands bands = BandsFor(input);
    cv::Mat probability(input.height, input.width, CV_32F);
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < bands.tops.size(); ++i) {
            int top = bands.tops[i];
            net_.setInput(cv::dnn::blobFromImage(normalised.rowRange(top, top + bands.rows)));
            cv::Mat output = net_.forward();
            // Each band gives the rows up to the middle of its overlap with the next one.
            int from = i == 0 ? 0 : (top + bands.tops[i - 1] + bands.rows) / 2;
            int to = i + 1 == bands.tops.size() ? input.height
                                                : (bands.tops[i + 1] + top + bands.rows) / 2;
            cv::Mat(bands.rows, input.width, CV_32F, output.ptr<float>())
                .rowRange(from - top, to - top)
                .copyTo(probability.rowRange(from, to));
        }
        if (static_cast<long>(input.width) * bands.rows > kKeepBuffersArea) {
            // The network keeps the buffers of its last input: a small one lets them go.
            net_.setInput(SmallBlank());
            net_.forward();
            malloc_trim(0);
        }
    }
    return FindTextRegions(probability, input.scaleX, input.scaleY, image.cols, image.rows);
}

}  // namespace vt::ocrd
