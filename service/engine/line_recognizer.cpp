/*
 * Reads one cropped text line into positioned characters. The crop is scaled to the network's line
 * height and cut at empty columns into parts no wider than the widest network copy. Each part is
 * padded to the first copy wide enough for it, run, greedily CTC-decoded and mapped through the
 * character list. Each symbol's centre is then converted back to crop pixels.
 */
#include "service/engine/line_recognizer.h"

#include <opencv2/imgproc.hpp>

#include <fstream>
#include <sstream>

#include "service/engine/ctc_decode.h"
#include "service/engine/word_gaps.h"

namespace vt::ocrd {
namespace {

// Network columns per output frame.
constexpr int kFrameWidth = 8;

std::vector<char32_t> LoadCharset(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ModelError("cannot read the character list " + file + "; " + kModelWayOut);
    std::vector<char32_t> charset;
    for (std::string line; std::getline(in, line);) {
        // One UTF-8 character per line.
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(line[i]); };
        if (line.empty()) {
            throw ModelError("empty line " + std::to_string(charset.size() + 1) +
                             " in the character list " + file + "; " + kModelWayOut);
        }
        // The lead byte sets the length, and 0x7F >> length keeps its payload bits. Example: "é"
        // is C3 A9, which gives 0x03 and then (0x03 << 6) | 0x29 = 0xE9. Bytes after the first
        // character are ignored.
        std::size_t length = byte(0) >= 0xF0 ? 4 : byte(0) >= 0xE0 ? 3 : byte(0) >= 0xC0 ? 2 : 1;
        char32_t code = length == 1 ? byte(0) : byte(0) & (0x7F >> length);
        for (std::size_t i = 1; i < length && i < line.size(); ++i)
            code = (code << 6) | (byte(i) & 0x3F);
        charset.push_back(code);
    }
    if (charset.empty())
        throw ModelError("the character list " + file + " is empty; " + kModelWayOut);
    // A space is appended as the last class, after the file's characters.
    charset.push_back(U' ');
    return charset;
}

// Where to cut a line too wide for the widest copy: the middle of the widest run of empty
// columns in [from, to), so that no character is cut in two; `to` when there is none.
int CutColumn(const std::vector<bool>& ink, int from, int to) {
    // Only a longer run replaces the best, so among equal runs the first wins. Example: empty
    // columns 10 to 15 reach a run of 6 at x = 15 and cut at 12.
    int best = to, bestRun = 0, run = 0;
    for (int x = from; x < to; ++x) {
        run = ink[static_cast<std::size_t>(x)] ? 0 : run + 1;
        if (run > bestRun) {
            bestRun = run;
            best = x - run / 2;
        }
    }
    return best;
}

}  // namespace

// nets_ is built for the character count plus the blank, so charset_ must be declared, and
// therefore initialised, before it.
LineRecognizer::LineRecognizer(const ModelFiles& files)
    : charset_(LoadCharset(files.charset)),
      nets_(files, static_cast<int>(charset_.size()) + 1),  // and the blank
      widths_(nets_.Widths()) {}

LineRecognizer::~LineRecognizer() = default;

std::size_t LineRecognizer::CopyFor(int width) const {
    // Returns the first copy at least `width` wide, in widths_ order. Anything wider gets the last
    // copy.
    for (std::size_t copy = 0; copy < widths_.size(); ++copy) {
        if (widths_[copy] >= width) return copy;
    }
    return widths_.size() - 1;
}

namespace {

int ScaledWidth(const cv::Mat& crop) {
    // Keeps the crop's aspect ratio at kLineHeight rows, with at least one column.
    return std::max(
        1, static_cast<int>(std::lround(crop.cols * static_cast<double>(kLineHeight) / crop.rows)));
}

}  // namespace

std::size_t LineRecognizer::CopyOf(const cv::Mat& crop) const {
    return CopyFor(ScaledWidth(crop));
}

std::vector<LineSymbol> LineRecognizer::Read(const cv::Mat& crop) {
    double scale = static_cast<double>(kLineHeight) / crop.rows;
    int width = ScaledWidth(crop);
    cv::Mat scaled;
    cv::resize(crop, scaled, cv::Size(width, kLineHeight), 0, 0,
               scale > 1 ? cv::INTER_CUBIC : cv::INTER_AREA);
    std::vector<LineSymbol> symbols;
    int widest = widths_.back();
    // The ink profile is needed only to find cuts, so it is skipped when the line fits the widest
    // copy.
    InkProfile ink = width > widest ? InkOf(scaled) : InkProfile{};
    for (int offset = 0; offset < width;) {
        // The cut is sought in the last quarter of the widest copy. Each part therefore fits that
        // copy, and every part but the last is at least three quarters of it.
        int end = width - offset <= widest
                      ? width
                      : CutColumn(ink.columns, offset + widest * 3 / 4, offset + widest);
        auto read = ReadPart(scaled.colRange(offset, end), offset, scale);
        symbols.insert(symbols.end(), read.begin(), read.end());
        offset = end;
    }
    return symbols;
}

std::vector<LineSymbol> LineRecognizer::ReadPart(const cv::Mat& scaled, int offset, double scale) {
    std::size_t copy = CopyFor(scaled.cols);
    cv::Mat input(kLineHeight, widths_[copy], CV_32FC3, cv::Scalar::all(0));
    // Maps 0..255 to -1..1, while the padding columns stay at 0.
    scaled.convertTo(input.colRange(0, scaled.cols), CV_32F, 2.0 / 255, -1.0);
    cv::Mat output = nets_.Forward(copy, cv::dnn::blobFromImage(input));
    int frames = output.size[1], classes = output.size[2];
    std::vector<LineSymbol> symbols;
    for (const CtcSymbol& symbol : DecodeCtc(output.ptr<float>(), frames, classes)) {
        // Class k maps to charset_[k - 1], since class 0 is the blank; classes past the list are
        // dropped.
        std::size_t index = static_cast<std::size_t>(symbol.classIndex - 1);
        if (index >= charset_.size()) continue;
        // Frame f covers part columns 8f to 8f + 8, so frames 3 to 4 centre at column 32. With
        // offset 100 and scale 2, that is crop pixel 66.
        double centre =
            (offset + (symbol.firstFrame + symbol.lastFrame + 1) * kFrameWidth / 2.0) / scale;
        symbols.push_back({charset_[index], symbol.confidence, centre});
    }
    return symbols;
}

}  // namespace vt::ocrd
