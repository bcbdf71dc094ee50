#pragma once
// Where the OCR models are and which files they are, by role.

#include <functional>
#include <opencv2/core/mat.hpp>
#include <opencv2/dnn.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace vt::ocrd {

// A model file is missing or cannot be loaded; the message says which and what to do.
class ModelError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct RecognizerFile {
    int width = 0;  // the input width the copy was prepared for
    std::string path;
};

struct ModelFiles {
    std::string detector;                     // text-detector.onnx
    std::vector<RecognizerFile> recognizers;  // line-recognizer-<width>.onnx, narrowest first
    std::string charset;                      // line-charset.txt
};

// The models beside the service binary (<binary dir>/models, a build tree) when there are any
// there, else the installed ones (<binary dir>/../share/veltrace/models).
std::string DefaultModelDirectory();

// The model files in `directory`. Throws ModelError naming the missing files.
ModelFiles FindModelFiles(const std::string& directory);

// What to do about a model file that is missing or broken.
inline constexpr const char* kModelWayOut =
    "prepare the models again (scripts/fetch-models.sh, then build the ocr_models target) or give "
    "a folder of whole models with --models";

// The network in `file` (the `role` it plays, for messages), run once on `probe`. Throws
// ModelError naming the file, the reason and the way out when it cannot be loaded or run, or
// when `checkOutput` finds fault with its output (the reason, or empty for none).
cv::dnn::Net LoadCheckedNet(const std::string& file, const std::string& role, const cv::Mat& probe,
                            const std::function<std::string(const cv::Mat&)>& checkOutput);

}  // namespace vt::ocrd
