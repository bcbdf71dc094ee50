/*
 * Finds the OCR model folder and its files, and loads one network with a test run. FindModelFiles
 * builds the detector and charset paths directly and collects every recognizer named with a
 * two-to-five-digit width, sorted by width. It throws one ModelError that names all the missing
 * files together.
 */
#include "service/engine/model_files.h"

#include <algorithm>
#include <filesystem>
#include <regex>

namespace vt::ocrd {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDetector = "text-detector.onnx";
constexpr const char* kCharset = "line-charset.txt";

// When the executable's link cannot be read, the current directory is used as the binary's folder.
fs::path BinaryDirectory() {
    std::error_code error;
    fs::path binary = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : binary.parent_path();
}

}  // namespace

std::string DefaultModelDirectory() {
    fs::path beside = BinaryDirectory() / "models";
    // The folder beside the binary wins only when it holds the detector; the installed path is
    // returned without checking that it exists.
    if (fs::exists(beside / kDetector)) return beside.string();
    return (BinaryDirectory().parent_path() / "share" / "veltrace" / "models").string();
}

ModelFiles FindModelFiles(const std::string& directory) {
    ModelFiles files;
    fs::path folder(directory);
    files.detector = (folder / kDetector).string();
    files.charset = (folder / kCharset).string();
    std::error_code error;
    static const std::regex recognizerName(R"(line-recognizer-(\d{2,5})\.onnx)");
    // An unreadable folder sets error instead of throwing and yields no recognizers, so the report
    // below names them as missing.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::smatch match;
        std::string name = entry.path().filename().string();
        if (std::regex_match(name, match, recognizerName)) {
            // For example line-recognizer-320.onnx gives width 320; at most five digits keeps stoi
            // in range.
            files.recognizers.push_back({std::stoi(match[1]), entry.path().string()});
        }
    }
    std::sort(files.recognizers.begin(), files.recognizers.end(),
              [](const RecognizerFile& a, const RecognizerFile& b) { return a.width < b.width; });

    std::vector<std::string> missing;
    for (const char* name : {kDetector, kCharset}) {
        if (!fs::is_regular_file(folder / name)) missing.emplace_back(name);
    }
    if (files.recognizers.empty()) missing.emplace_back("line-recognizer-<width>.onnx");
    if (!missing.empty()) {
        std::string message = "OCR models missing in " + directory + ":";
        for (const std::string& name : missing) message.append(" ").append(name);
        message.append("; ").append(kModelWayOut);
        throw ModelError(message);
    }
    return files;
}

cv::dnn::Net LoadCheckedNet(const std::string& file, const std::string& role, const cv::Mat& probe,
                            const std::function<std::string(const cv::Mat&)>& checkOutput) {
    std::string reason;
    try {
        cv::dnn::Net net = cv::dnn::readNetFromONNX(file);
        if (net.empty()) {
            reason = "it holds no network";
        } else {
            // The probe run rejects networks that load but fail or give the wrong output when run.
            net.setInput(probe);
            reason = checkOutput(net.forward());
            if (reason.empty()) return net;
        }
    } catch (const cv::Exception& error) {
        // Loading and the probe run report trouble as cv::Exception; any other exception passes
        // through.
        reason = "it is damaged or cut short (" + error.err + ")";
    }
    throw ModelError("cannot use the " + role + " " + file + ": " + reason + "; " + kModelWayOut);
}

}  // namespace vt::ocrd
