#pragma once
// Where the OCR models are and which files they are, by role.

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

}  // namespace vt::ocrd
