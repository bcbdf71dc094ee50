#include "service/engine/ocr_engine.h"

#include <malloc.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <mutex>
#include <numeric>

#include "service/engine/letter_case.h"
#include "service/engine/line_layout.h"
#include "service/engine/line_recognizer.h"
#include "service/engine/model_files.h"
#include "service/engine/single_line.h"
#include "service/engine/text_detector.h"
#include "service/engine/text_rules.h"
#include "service/engine/word_gaps.h"

namespace vt::ocrd {
namespace {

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
    bool afterAnother = !characters.empty();
    for (std::size_t i = 0; i < read.size(); ++i) {
        characters.push_back({read[i].code, read[i].confidence, gaps[i], ink.height,
                              i > 0 && spaceRead[i - 1], i == 0 && afterAnother});
    }
}

// The symbols of each crop, read on OpenCV's threads (a network's layers gain little from a
// second core at a line's size; two lines at once do). Each network reads one line at a time, and
// a line is always read by the same one, so that it reads the same whatever else is read: the
// threads take the crops in order of width from both ends, the first the narrowest, the second
// the widest, passing over those whose network the other thread is running. Nothing when
// `deadline` passes first.
std::optional<std::vector<std::vector<LineSymbol>>> ReadAll(
    LineRecognizer& recognizer, const std::vector<cv::Mat>& crops,
    std::chrono::steady_clock::time_point deadline) {
    std::vector<std::size_t> pending(crops.size());
    std::iota(pending.begin(), pending.end(), std::size_t{0});
    auto width = [&](std::size_t i) { return static_cast<double>(crops[i].cols) / crops[i].rows; };
    std::stable_sort(pending.begin(), pending.end(),
                     [&](std::size_t a, std::size_t b) { return width(a) < width(b); });
    std::vector<std::vector<LineSymbol>> symbols(crops.size());
    std::vector<std::size_t> running;  // the networks of the crops being read
    std::mutex mutex;
    std::condition_variable finished;
    bool late = false;
    std::exception_ptr failure;
    // The next crop for `worker` whose network is free; pending.end() for none.
    auto next = [&](int worker) {
        auto free = [&](std::size_t crop) {
            return std::find(running.begin(), running.end(), recognizer.CopyOf(crops[crop])) ==
                   running.end();
        };
        if (worker % 2 == 0) return std::find_if(pending.begin(), pending.end(), free);
        auto last = std::find_if(pending.rbegin(), pending.rend(), free);
        return last == pending.rend() ? pending.end() : std::prev(last.base());
    };
    int workers = std::max(1, std::min(cv::getNumThreads(), static_cast<int>(crops.size())));
    cv::parallel_for_(
        cv::Range(0, workers),
        [&](const cv::Range& range) {
            for (int worker = range.start; worker < range.end; ++worker) {
                std::unique_lock lock(mutex);
                for (;;) {
                    if (pending.empty() || failure || late) break;
                    if (std::chrono::steady_clock::now() > deadline) {
                        late = true;
                        break;
                    }
                    auto found = next(worker);
                    if (found == pending.end()) {
                        finished.wait(lock);
                        continue;
                    }
                    std::size_t crop = *found;
                    std::size_t copy = recognizer.CopyOf(crops[crop]);
                    pending.erase(found);
                    running.push_back(copy);
                    lock.unlock();
                    std::exception_ptr error;
                    std::vector<LineSymbol> read;
                    try {
                        read = recognizer.Read(crops[crop]);
                    } catch (...) {
                        error = std::current_exception();
                    }
                    lock.lock();
                    symbols[crop] = std::move(read);
                    if (error && !failure) failure = error;
                    running.erase(std::find(running.begin(), running.end(), copy));
                    finished.notify_all();
                }
            }
        },
        workers);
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
        std::vector<TextLine> textLines;
        if (auto line = SingleLineBox(picture)) {
            textLines.push_back({{*line}, *line});
        } else {
            textLines = GroupIntoLines(WholeRegions(detector_->Detect(picture), image.height));
        }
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
