#pragma once
// The OCR engine: text lines found by the detector, each read by the line recognizer, then the
// text rules. One engine serves every request thread; its networks are shared read-only and
// each is run by one thread at a time.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/image/rgb_image.h"

namespace vt::ocrd {

class TextDetector;
class LineRecognizer;

class OcrEngine {
  public:
    // Loads the models in `modelDirectory`; throws ModelError when one is missing or broken.
    explicit OcrEngine(const std::string& modelDirectory);
    ~OcrEngine();
    OcrEngine(const OcrEngine&) = delete;
    OcrEngine& operator=(const OcrEngine&) = delete;

    // The text lines of `image` (UTF-8) in reading order, empty ones dropped. Nothing when
    // recognition fails or goes past `deadline`.
    std::optional<std::vector<std::string>> Recognise(
        const RgbImage& image, std::chrono::steady_clock::time_point deadline);

  private:
    std::unique_ptr<TextDetector> detector_;
    std::unique_ptr<LineRecognizer> recognizer_;
};

}  // namespace vt::ocrd
