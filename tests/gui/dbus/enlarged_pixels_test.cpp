// An output of 100% beside one of 200% is in the desktop portal's screenshot only enlarged to
// twice its size; its own pixels are brought back from that, whichever way it was enlarged.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/qt/enlarged_pixels.h"

namespace vt::test {
namespace {

// Neighbouring pixels far apart in every channel, the hardest case for undoing a blend.
QImage Busy(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            picture.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * 3 + y * 5) % 256));
        }
    }
    return picture;
}

// Black text-like strokes on white with a cursor-sized blob, as a desktop mostly looks.
QImage Plain(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 10; y < 30; ++y) {
        for (int x = 5; x < size.width() - 5; x += 4) picture.setPixel(x, y, qRgb(0, 0, 0));
    }
    return picture;
}

// Each pixel copied into a square of four.
QImage CopiedIntoSquares(const QImage& picture) {
    return picture.scaled(picture.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Bilinear enlargement with pixel centres kept in place, the edge pixels repeated beyond the
// edges, rounded once: what sway's screenshots of an output of the smaller scale are.
QImage Blended(const QImage& picture) {
    QImage enlarged(picture.size() * 2, QImage::Format_RGB32);
    const auto sample = [&](int x, int y, int shift) {
        x = std::clamp(x, 0, picture.width() - 1);
        y = std::clamp(y, 0, picture.height() - 1);
        return double((picture.pixel(x, y) >> shift) & 0xFF);
    };
    for (int y = 0; y < enlarged.height(); ++y) {
        const double sy = (y + 0.5) / 2 - 0.5;
        const int y0 = int(std::floor(sy));
        const double fy = sy - y0;
        for (int x = 0; x < enlarged.width(); ++x) {
            const double sx = (x + 0.5) / 2 - 0.5;
            const int x0 = int(std::floor(sx));
            const double fx = sx - x0;
            QRgb pixel = 0xFF000000;
            for (int shift : {0, 8, 16}) {
                const double value =
                    (1 - fy) * ((1 - fx) * sample(x0, y0, shift) + fx * sample(x0 + 1, y0, shift)) +
                    fy *
                        ((1 - fx) * sample(x0, y0 + 1, shift) + fx * sample(x0 + 1, y0 + 1, shift));
                pixel |= QRgb(std::lround(value)) << shift;
            }
            enlarged.setPixel(x, y, pixel);
        }
    }
    return enlarged;
}

// The largest difference of one channel between the two pictures.
int LargestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            for (int shift : {0, 8, 16}) {
                const int first = int(a.pixel(x, y) >> shift) & 0xFF;
                const int second = int(b.pixel(x, y) >> shift) & 0xFF;
                largest = std::max(largest, std::abs(first - second));
            }
        }
    }
    return largest;
}

struct EnlargementCase {
    const char* name;
    std::function<QImage(QSize)> picture;
    std::function<QImage(const QImage&)> enlarge;
    int largestDifference;
};

TEST(EnlargedPixelsTest, TheOriginalPixelsComeBack) {
    const EnlargementCase cases[] = {
        {"busy, copied into squares", Busy, CopiedIntoSquares, 0},
        {"plain, copied into squares", Plain, CopiedIntoSquares, 0},
        {"busy, blended", Busy, Blended, 1},
        {"plain, blended", Plain, Blended, 1},
    };
    for (const EnlargementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage original = c.picture(QSize(96, 40));
        const QImage shrunk = ShrinkEnlargedTwice(c.enlarge(original));
        ASSERT_EQ(shrunk.size(), original.size());
        EXPECT_LE(LargestDifference(shrunk, original), c.largestDifference);
    }
}

// A pointer drawn over the enlargement afterwards breaks neither way of undoing it elsewhere.
TEST(EnlargedPixelsTest, SomethingDrawnOverTheEnlargementStaysLocal) {
    const QImage original = Plain(QSize(200, 120));
    for (auto enlarge : {CopiedIntoSquares, Blended}) {
        QImage enlarged = enlarge(original);
        for (int y = 50; y < 53; ++y) {
            for (int x = 151; x < 154; ++x) enlarged.setPixel(x, y, qRgb(255, 0, 0));
        }
        const QImage shrunk = ShrinkEnlargedTwice(enlarged);
        const QRect untouched(0, 0, 70, 120);  // left of the pointer's pixels and their blend
        EXPECT_LE(LargestDifference(shrunk.copy(untouched), original.copy(untouched)), 1);
    }
}

// An enlargement that neither way explains (here squares shifted by one pixel, as an enlargement
// off by half a pixel would be) is scaled down smoothly: each pixel stays within the colours of
// its square, where "undoing" a blend it never had would overshoot.
TEST(EnlargedPixelsTest, AnotherEnlargementIsScaledDownSmoothly) {
    const QImage squares = CopiedIntoSquares(Busy(QSize(96, 40)));
    QImage shifted = squares;
    for (int y = 0; y < squares.height(); ++y) {
        for (int x = 1; x < squares.width(); ++x) shifted.setPixel(x, y, squares.pixel(x - 1, y));
    }
    const QImage shrunk = ShrinkEnlargedTwice(shifted);
    ASSERT_EQ(shrunk.size(), QSize(96, 40));
    int outside = 0;
    for (int y = 0; y < shrunk.height(); ++y) {
        for (int x = 0; x < shrunk.width(); ++x) {
            for (int shift : {0, 8, 16}) {
                int low = 255, high = 0;
                for (QPoint p : {QPoint(2 * x, 2 * y), QPoint(2 * x + 1, 2 * y),
                                 QPoint(2 * x, 2 * y + 1), QPoint(2 * x + 1, 2 * y + 1)}) {
                    const int value = int(shifted.pixel(p) >> shift) & 0xFF;
                    low = std::min(low, value);
                    high = std::max(high, value);
                }
                const int value = int(shrunk.pixel(x, y) >> shift) & 0xFF;
                outside += value < low || value > high;
            }
        }
    }
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace vt::test
