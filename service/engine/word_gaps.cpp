#include "service/engine/word_gaps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace vt::ocrd {

namespace {

// The share of the contrast between ink and ground from which a pixel is ink.
constexpr double kInkLevel = 0.25;
// Rows with at least 1 / kBandShare of the ink of the fullest row make the text's band.
constexpr int kBandShare = 10;

}  // namespace

InkProfile InkOf(const cv::Mat& crop) {
    cv::Mat grey, bright, ground;
    cv::cvtColor(crop, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, bright, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    double brightMean = cv::mean(grey, bright)[0], darkMean = cv::mean(grey, 255 - bright)[0];
    // The ground may change along the line (a gradient): its brightness at each pixel is the
    // median around it, over a window wider than the line is high.
    int window = std::min(255, (crop.rows * 2) | 1);
    cv::medianBlur(grey, ground, std::max(3, window));
    cv::Mat mask;
    cv::absdiff(grey, ground, mask);
    mask = mask > kInkLevel * std::abs(brightMean - darkMean);
    // The band of the line's own text: rows holding a tenth of the ink of the fullest row or
    // more; the ends of neighbouring lines that reach into the crop hold far less.
    std::vector<int> rowInk(static_cast<std::size_t>(mask.rows));
    for (int y = 0; y < mask.rows; ++y)
        rowInk[static_cast<std::size_t>(y)] = cv::countNonZero(mask.row(y));
    int fullest = rowInk.empty() ? 0 : *std::max_element(rowInk.begin(), rowInk.end());
    int top = mask.rows, bottom = -1;
    for (int y = 0; y < mask.rows; ++y) {
        if (fullest > 0 && rowInk[static_cast<std::size_t>(y)] * kBandShare >= fullest) {
            top = std::min(top, y);
            bottom = y;
        }
    }
    InkProfile profile;
    profile.columns.assign(static_cast<std::size_t>(mask.cols), false);
    profile.height = bottom >= top ? bottom - top + 1 : 0;
    profile.tops.assign(static_cast<std::size_t>(mask.cols), -1);
    for (int y = std::max(0, top - profile.height / 4); y <= bottom; ++y) {
        const std::uint8_t* row = mask.ptr<std::uint8_t>(y);
        for (int x = 0; x < mask.cols; ++x) {
            if (!row[x]) continue;
            auto column = static_cast<std::size_t>(x);
            if (y >= top) profile.columns[column] = true;
            if (profile.tops[column] < 0) profile.tops[column] = y;
        }
    }
    return profile;
}

std::vector<double> GapsBefore(const InkProfile& ink, const std::vector<double>& centres) {
    std::vector<double> gaps(centres.size(), 0.0);
    if (ink.height == 0) return gaps;
    // Each run of empty columns counts for the one pair of neighbouring symbols whose span
    // (centre to centre) covers most of it: a symbol's centre may fall a little into the gap
    // beside its glyph, and the whole gap counts, but only once.
    int columns = static_cast<int>(ink.columns.size());
    std::vector<int> spanEnds;  // the columns from centre i - 1 to centre i are [end i-1, end i)
    for (double centre : centres)
        spanEnds.push_back(std::clamp(static_cast<int>(centre), 0, columns));
    for (int x = 0; x < columns;) {
        int end = x;
        while (end < columns && !ink.columns[static_cast<std::size_t>(end)]) ++end;
        // The margins before the first glyph and after the last are no gap between symbols,
        // though the first or last symbol's centre may lie in them.
        bool margin = x == 0 || end == columns;
        std::size_t owner = 0;
        int most = 0;
        for (std::size_t i = 1; i < spanEnds.size(); ++i) {
            int covered = std::min(end, spanEnds[i]) - std::max(x, spanEnds[i - 1]);
            if (covered > most) {
                most = covered;
                owner = i;
            }
        }
        if (owner > 0 && !margin)
            gaps[owner] = std::max(gaps[owner], static_cast<double>(end - x) / ink.height);
        x = std::max(end, x + 1);
    }
    return gaps;
}

}  // namespace vt::ocrd
