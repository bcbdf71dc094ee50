#pragma once
// Text pictures drawn with Qt and a CJK font, their file encodings, and the accuracy of what
// the service read from them.

#include <QImage>
#include <string>
#include <vector>

#include "text/text.h"

namespace vt::ocrd::test {

// Lines of UTF-8 text drawn in "Noto Sans CJK SC" at `pixelSize`, `ink` on `paper`, one line
// every two font sizes, with a margin.
QImage RenderText(const std::vector<std::string>& lines, int pixelSize, QRgb ink, QRgb paper);

// A picture of text as a screen shows it.
struct TextScene {
    std::vector<std::string> lines;
    QString family = "Noto Sans CJK SC";
    int pixelSize = 16;
    QRgb ink = 0x000000;
    QRgb paper = 0xFFFFFF;
    QRgb paperEnd = paper;     // the ground runs from paper at the left to paperEnd at the right
    int margin = -1;           // around the text; -1: one font size
    double lineSpacing = 2.0;  // from one line to the next, in font sizes
};
QImage RenderScene(const TextScene& scene);

enum class Encoding { Png, Jpeg, CaptureBmp };
// The picture as file bytes. CaptureBmp is the BMP the program sends: 40-byte info header,
// BI_RGB, 32-bit pixels (blue, green, red, unused), rows bottom-up. Jpeg is Qt's encoder at its
// default quality, as the program re-encodes a capture.
Bytes Encode(const QImage& image, Encoding encoding);

// The number of single-character insertions, deletions and substitutions from `a` to `b`.
std::size_t EditDistance(const std::u32string& a, const std::u32string& b);

// 1 - (edit distance / expected length), over Unicode characters, of the lines joined with
// line breaks.
double CharacterAccuracy(const std::vector<std::string>& expected,
                         const std::vector<std::string>& got);

// The words of a recognition answer's words_result, in order. Fails the current test when the
// answer is not the success shape or its words_result_num does not match.
std::vector<std::string> WordsOf(const std::string& answer);

}  // namespace vt::ocrd::test
