/*
 * Turns the detector's probability map into text boxes in picture coordinates and drops lines cut
 * by the picture's top or bottom. FindTextRegions thresholds the map and labels 4-connected
 * components. It scores each component by its mean probability, drops small or weak ones and grows
 * the rest by the unclip distance. WholeRegions then judges regions at the edges against the
 * median core height of those away from them.
 */
#include "service/engine/text_boxes.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace vt::ocrd {
namespace {

struct Scale {
    double x, y;
    int width, height;

    // Divides map coordinates by the scale factors, rounds, and clamps to the picture, so that
    // grown boxes stay inside it.
    Box ToPicture(double left, double top, double right, double bottom) const {
        auto clamp = [](double value, int limit) {
            return std::clamp(static_cast<int>(std::lround(value)), 0, limit);
        };
        return {clamp(left / x, width), clamp(top / y, height), clamp(right / x, width),
                clamp(bottom / y, height)};
    }
};

}  // namespace

std::vector<TextRegion> FindTextRegions(const cv::Mat& probability, double scaleX, double scaleY,
                                        int width, int height) {
    const Scale scale{scaleX, scaleY, width, height};
    cv::Mat mask = probability > kTextThreshold;
    cv::Mat labels, stats, centroids;
    // Sums are indexed by label, including background label 0, which the region loop below skips.
    int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 4, CV_32S);
    std::vector<double> sums(static_cast<std::size_t>(count), 0.0);
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        const float* value = probability.ptr<float>(y);
        for (int x = 0; x < labels.cols; ++x) sums[static_cast<std::size_t>(label[x])] += value[x];
    }

    std::vector<TextRegion> regions;
    for (int i = 1; i < count; ++i) {
        int left = stats.at<int>(i, cv::CC_STAT_LEFT), top = stats.at<int>(i, cv::CC_STAT_TOP);
        int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        float score = static_cast<float>(sums[static_cast<std::size_t>(i)] /
                                         stats.at<int>(i, cv::CC_STAT_AREA));
        if (std::min(w, h) < kMinRegionSide || score < kMinRegionScore) continue;
        // Area over perimeter: a 40 x 10 core grows by 1.6 * 400 / 100 = 6.4 map pixels on each
        // side.
        double grow = kUnclipRatio * w * h / (2.0 * (w + h));
        TextRegion region;
        region.score = score;
        region.core = scale.ToPicture(left, top, left + w, top + h);
        region.box = scale.ToPicture(left - grow, top - grow, left + w + grow, top + h + grow);
        regions.push_back(region);
    }
    return regions;
}

std::vector<Box> WholeRegions(const std::vector<TextRegion>& regions, int height) {
    auto atEdge = [&](const TextRegion& region) {
        return region.box.top <= 0 || region.box.bottom >= height;
    };
    std::vector<int> heights;
    for (const TextRegion& region : regions) {
        if (!atEdge(region)) heights.push_back(region.core.Height());
    }
    std::sort(heights.begin(), heights.end());
    // With no regions away from the edges, low stays 0, and only regions whose cores touch an edge
    // are dropped.
    double low = heights.empty() ? 0 : kMinWholeShare * heights[heights.size() / 2];
    std::vector<Box> boxes;
    for (const TextRegion& region : regions) {
        // A core touching an edge is always cut. A region whose grown box alone reaches an edge is
        // cut only when low: with a median of 20, low is 14, so a core 10 high goes.
        bool cut = region.core.top <= 0 || region.core.bottom >= height ||
                   (atEdge(region) && region.core.Height() < low);
        if (!cut) boxes.push_back(region.box);
    }
    return boxes;
}

}  // namespace vt::ocrd
