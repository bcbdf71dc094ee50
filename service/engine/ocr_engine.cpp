#include "service/engine/ocr_engine.h"

#include <malloc.h>

#include <opencv2/core.hpp>

#include <atomic>
#include <exception>
#include <mutex>

#include "service/engine/letter_case.h"
#include "service/engine/line_layout.h"
#include "service/engine/line_recognizer.h"
#include "service/engine/model_files.h"
#include "service/engine/text_detector.h"
#include "service/engine/text_rules.h"
#include "service/engine/word_gaps.h"

namespace vt::ocrd {
namespace {

// A region whose core reaches the top or bottom edge is a line cut by the selection: only part
// of its glyphs is in the picture, and reading it gives garbage.
bool CutByTopOrBottom(const TextRegion& region, int height) {
    return region.core.top <= 0 || region.core.bottom >= height;
}

std::vector<Box> WholeRegions(const std::vector<TextRegion>& regions, int height) {
    std::vector<Box> boxes;
    for (const TextRegion& region : regions) {
        if (!CutByTopOrBottom(region, height)) boxes.push_back(region.box);
    }
    return boxes;
}

// The recognizer reads small monospaced text better with a little more ground above and below
// than the detector's box holds ("10o%" for "100%" in a tight box): each side grows by this
// share of the height.
constexpr double kReadingMargin = 0.1;

Box ReadingBox(const Box& piece, int pictureHeight) {
    int margin = std::max(1, static_cast<int>(kReadingMargin * piece.Height()));
    return {piece.left, std::max(0, piece.top - margin), piece.right,
            std::min(pictureHeight, piece.bottom + margin)};
}

// The characters read from one piece of a line, with the gaps before them and the spaces the
// recognizer read. A piece after another starts a new word.
void AppendCharacters(const cv::Mat& piece, const std::vector<LineSymbol>& symbols,
                      std::vector<ReadCharacter>& characters) {
    std::vector<LineSymbol> read;
    std::vector<bool> spaceRead;
    for (const LineSymbol& symbol : symbols) {
        if (symbol.code == U' ') {
            if (!spaceRead.empty()) spaceRead.back() = true;
            continue;
        }
        read.push_back(symbol);
        spaceRead.push_back(false);
    }
    InkProfile ink = InkOf(piece);
    SetLetterCase(ink, read);
    std::vector<double> centres;
    for (const LineSymbol& symbol : read) centres.push_back(symbol.centre);
    auto gaps = GapsBefore(ink, centres);
    if (!gaps.empty() && !characters.empty()) gaps[0] = kMaxPieceGap;
    for (std::size_t i = 0; i < read.size(); ++i) {
        characters.push_back(
            {read[i].code, read[i].confidence, gaps[i], i > 0 && spaceRead[i - 1]});
    }
}

// The symbols of each crop, read on OpenCV's threads (a network's layers gain little from a
// second core at a line's size; two lines at once do). Nothing when `deadline` passes first.
std::optional<std::vector<std::vector<LineSymbol>>> ReadAll(
    LineRecognizer& recognizer, const std::vector<cv::Mat>& crops,
    std::chrono::steady_clock::time_point deadline) {
    std::vector<std::vector<LineSymbol>> symbols(crops.size());
    std::atomic<bool> stop = false, late = false;
    std::exception_ptr failure;
    std::mutex failureMutex;
    int count = static_cast<int>(crops.size());
    cv::parallel_for_(
        cv::Range(0, count),
        [&](const cv::Range& range) {
            for (int i = range.start; i < range.end && !stop; ++i) {
                if (std::chrono::steady_clock::now() > deadline) {
                    late = stop = true;
                    return;
                }
                try {
                    symbols[static_cast<std::size_t>(i)] =
                        recognizer.Read(crops[static_cast<std::size_t>(i)]);
                } catch (...) {
                    std::lock_guard lock(failureMutex);
                    if (!failure) failure = std::current_exception();
                    stop = true;
                }
            }
        },
        count);
    if (failure) std::rethrow_exception(failure);
    if (late) return std::nullopt;
    return symbols;
}

}  // namespace

OcrEngine::OcrEngine(const std::string& modelDirectory) {
    ModelFiles files = FindModelFiles(modelDirectory);
    detector_ = std::make_unique<TextDetector>(files.detector);
    recognizer_ = std::make_unique<LineRecognizer>(files);
}

OcrEngine::~OcrEngine() = default;

std::optional<std::vector<std::string>> OcrEngine::Recognise(
    const RgbImage& image, std::chrono::steady_clock::time_point deadline) {
    cv::Mat picture(image.height, image.width, CV_8UC3,
                    const_cast<std::uint8_t*>(image.bgr.data()));
    std::vector<std::string> lines;
    try {
        auto regions = detector_->Detect(picture);
        auto textLines = GroupIntoLines(WholeRegions(regions, image.height));
        std::vector<cv::Mat> crops;
        for (const TextLine& line : textLines) {
            for (const Box& piece : line.pieces) {
                Box box = ReadingBox(piece, image.height);
                crops.push_back(picture(cv::Rect(box.left, box.top, box.Width(), box.Height())));
            }
        }
        auto symbols = ReadAll(*recognizer_, crops, deadline);
        // The networks' buffers were taken and freed on several threads, each allocating from
        // a heap of its own: give the free pages of every heap back.
        malloc_trim(0);
        if (!symbols) return std::nullopt;
        std::size_t next = 0;
        for (const TextLine& line : textLines) {
            std::vector<ReadCharacter> characters;
            for (std::size_t piece = 0; piece < line.pieces.size(); ++piece, ++next) {
                AppendCharacters(crops[next], (*symbols)[next], characters);
            }
            std::string text = ComposeLine(characters);
            if (!text.empty()) lines.push_back(std::move(text));
        }
    } catch (const cv::Exception&) {
        return std::nullopt;
    } catch (const ModelError&) {
        return std::nullopt;
    }
    return lines;
}

}  // namespace vt::ocrd
