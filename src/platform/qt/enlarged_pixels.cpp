#include "platform/qt/enlarged_pixels.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace vt {
namespace {

constexpr int kChannels = 3;
// How far apart (in twice a channel's value) the two ways of undoing a bilinear enlargement may
// come out and still be rounding: two levels.
constexpr int kRounding = 4;

int Channel(QRgb pixel, int channel) {
    return int(pixel >> (8 * channel)) & 0xFF;
}

// Whether (nearly) every square of four pixels holds one colour: what a plain enlargement makes,
// where something drawn over it later (a pointer) may break a few squares.
bool CopiedIntoSquares(const QImage& enlarged) {
    long long broken = 0;
    for (int y = 0; y < enlarged.height(); y += 2) {
        const auto* top = reinterpret_cast<const QRgb*>(enlarged.constScanLine(y));
        const auto* bottom = reinterpret_cast<const QRgb*>(enlarged.constScanLine(y + 1));
        for (int x = 0; x < enlarged.width(); x += 2) {
            const QRgb pixel = top[x] & RGB_MASK;
            broken += (top[x + 1] & RGB_MASK) != pixel || (bottom[x] & RGB_MASK) != pixel ||
                      (bottom[x + 1] & RGB_MASK) != pixel;
        }
    }
    return broken * 1000 <= (long long)enlarged.width() / 2 * (enlarged.height() / 2);
}

QImage EverySecondPixel(const QImage& enlarged) {
    QImage shrunk(enlarged.size() / 2, QImage::Format_RGB32);
    for (int y = 0; y < shrunk.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(enlarged.constScanLine(2 * y));
        auto* to = reinterpret_cast<QRgb*>(shrunk.scanLine(y));
        for (int x = 0; x < shrunk.width(); ++x) to[x] = from[2 * x];
    }
    return shrunk;
}

// Where the two ways of undoing a bilinear enlargement were compared: on samples that vary, and
// on how many of those they disagree beyond rounding.
struct Agreement {
    long long varied = 0;
    long long disagreements = 0;
};

// Undoes a bilinear enlargement by two along `2 * n` values `stride` apart. Sample 2i blends
// 1/4 of value i - 1 with 3/4 of value i, sample 2i + 1 blends 3/4 of value i with 1/4 of value
// i + 1: so 3 × sample 2i − sample 2i − 1 is twice value i, and so is 3 × sample 2i + 1 −
// sample 2i + 2. Both are added where both exist, one twice at the ends. Writes four times each
// value to `out`.
void UndoBlend(const int* line, std::size_t stride, int n, int* out, Agreement& agreement) {
    const auto at = [&](int index) { return line[std::size_t(index) * stride]; };
    for (int i = 0; i < n; ++i) {
        const int even = at(2 * i), odd = at(2 * i + 1);
        if (n == 1) {
            out[i] = 2 * (even + odd);
        } else if (i == 0) {
            out[i] = 2 * (3 * odd - at(2 * i + 2));
        } else if (i + 1 == n) {
            out[i] = 2 * (3 * even - at(2 * i - 1));
        } else {
            const int before = at(2 * i - 1), after = at(2 * i + 2);
            const int fromLeft = 3 * even - before, fromRight = 3 * odd - after;
            out[i] = fromLeft + fromRight;
            if (before != even || even != odd || odd != after) {
                ++agreement.varied;
                agreement.disagreements += std::abs(fromLeft - fromRight) > kRounding;
            }
        }
    }
}

// Rows first, then columns; nothing when the rows show another kind of enlargement: the two ways
// disagree on more than one in a hundred of the samples that vary.
std::optional<QImage> UndoBilinear(const QImage& enlarged) {
    const int width = enlarged.width() / 2, height = enlarged.height() / 2;
    const int rows = enlarged.height();
    // Four times each value, per row of the enlarged picture: [row][channel][x].
    std::vector<int> halved(std::size_t(rows) * kChannels * width);
    std::vector<int> line(enlarged.width());
    Agreement agreement;
    for (int y = 0; y < rows; ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(enlarged.constScanLine(y));
        for (int c = 0; c < kChannels; ++c) {
            for (int x = 0; x < enlarged.width(); ++x) line[x] = Channel(pixels[x], c);
            UndoBlend(line.data(), 1, width, &halved[(std::size_t(y) * kChannels + c) * width],
                      agreement);
        }
    }
    if (agreement.disagreements * 100 > agreement.varied) return std::nullopt;

    QImage shrunk(width, height, QImage::Format_RGB32);
    shrunk.fill(Qt::black);
    std::vector<int> column(height);
    Agreement columns;
    for (int c = 0; c < kChannels; ++c) {
        for (int x = 0; x < width; ++x) {
            // Sixteen times each value.
            UndoBlend(&halved[std::size_t(c) * width + x], std::size_t(kChannels) * width, height,
                      column.data(), columns);
            for (int y = 0; y < height; ++y) {
                const int value = std::clamp((column[y] + 8) >> 4, 0, 255);
                reinterpret_cast<QRgb*>(shrunk.scanLine(y))[x] |= QRgb(value) << (8 * c);
            }
        }
    }
    return shrunk;
}

}  // namespace

QImage ShrinkEnlargedTwice(const QImage& enlarged) {
    if (CopiedIntoSquares(enlarged)) return EverySecondPixel(enlarged);
    if (std::optional<QImage> undone = UndoBilinear(enlarged)) return *std::move(undone);
    return enlarged.scaled(enlarged.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace vt
