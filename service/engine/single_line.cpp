#include "service/engine/single_line.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vt::ocrd {
namespace {

// Border pixels may differ from the ground's colour by this much in any channel (JPEG noise).
constexpr int kGroundTolerance = 24;
// A pixel is ink when it differs from the ground by this share of the strongest difference.
constexpr double kInkShare = 0.25;
// Text lower than this is not read without the detector.
constexpr int kMinInkHeight = 6;
// Empty rows inside a line's ink (between the dot of an "i" and its stem) are at most this many.
constexpr int kMaxEmptyRows = 1;
// The box is the ink grown by these shares of its height, about as the detector grows a core.
constexpr double kGrowX = 0.5, kGrowY = 0.35;

}  // namespace

std::optional<Box> SingleLineBox(const cv::Mat& picture) {
    if (picture.rows > kMaxSingleLineHeight || picture.rows < kMinInkHeight + 2 ||
        picture.cols < picture.rows)
        return std::nullopt;
    cv::Vec3b ground = picture.at<cv::Vec3b>(0, 0);
    cv::Mat difference(picture.size(), CV_8U);
    for (int y = 0; y < picture.rows; ++y) {
        const auto* pixel = picture.ptr<cv::Vec3b>(y);
        auto* out = difference.ptr<std::uint8_t>(y);
        for (int x = 0; x < picture.cols; ++x) {
            int most = 0;
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(pixel[x][c] - ground[c]));
            out[x] = static_cast<std::uint8_t>(most);
        }
    }
    double border = 0;
    for (const cv::Mat& edge : {difference.row(0), difference.row(picture.rows - 1),
                                difference.col(0), difference.col(picture.cols - 1)}) {
        double most = 0;
        cv::minMaxLoc(edge, nullptr, &most);
        border = std::max(border, most);
    }
    double strongest = 0;
    cv::minMaxLoc(difference, nullptr, &strongest);
    if (border > kGroundTolerance || strongest <= 2 * kGroundTolerance) return std::nullopt;
    cv::Mat ink = difference > kInkShare * strongest;
    cv::Rect bounds = cv::boundingRect(ink);
    int emptyRun = 0;
    for (int y = bounds.y; y < bounds.y + bounds.height; ++y) {
        emptyRun = cv::countNonZero(ink.row(y)) ? 0 : emptyRun + 1;
        if (emptyRun > kMaxEmptyRows) return std::nullopt;
    }
    if (bounds.height < kMinInkHeight) return std::nullopt;
    int growX = static_cast<int>(std::lround(kGrowX * bounds.height));
    int growY = static_cast<int>(std::lround(kGrowY * bounds.height));
    return Box{std::max(0, bounds.x - growX), std::max(0, bounds.y - growY),
               std::min(picture.cols, bounds.x + bounds.width + growX),
               std::min(picture.rows, bounds.y + bounds.height + growY)};
}

}  // namespace vt::ocrd
