#include "service/image/image_decode.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <optional>

#include "service/image/bmp_decode.h"
#include "service/image/gif_decode.h"

namespace vt::ocrd {
namespace {

constexpr std::uint64_t kMaxFramePixels = kMaxImageSide * kMaxImageSide;

bool WithinLimits(std::int64_t width, std::int64_t height) {
    return std::min(width, height) >= kMinImageSide && std::max(width, height) <= kMaxImageSide;
}

// 8-bit blue-green-red, with transparent parts laid on white.
cv::Mat ToOpaqueBgr(cv::Mat image) {
    if (image.depth() != CV_8U) {
        image.convertTo(image, CV_8U, image.depth() == CV_16U ? 1.0 / 257 : 1.0);
    }
    if (image.channels() == 1) {
        cv::cvtColor(image, image, cv::COLOR_GRAY2BGR);
    } else if (image.channels() == 4) {
        cv::Mat colour, alpha, white(image.size(), CV_32FC3, cv::Scalar::all(255));
        image.convertTo(colour, CV_32F);
        cv::extractChannel(colour, alpha, 3);
        cv::cvtColor(colour, colour, cv::COLOR_BGRA2BGR);
        cv::cvtColor(alpha / 255.0, alpha, cv::COLOR_GRAY2BGR);
        cv::Mat blended = colour.mul(alpha) + white.mul(cv::Scalar::all(1) - alpha);
        blended.convertTo(image, CV_8U);
    } else if (image.channels() != 3) {
        return {};
    }
    return image;
}

// JPEG, PNG and TIFF through OpenCV's codecs.
std::optional<RgbImage> DecodeWithOpenCv(ByteSpan data) {
    cv::Mat encoded(1, static_cast<int>(data.size()), CV_8U,
                    const_cast<std::uint8_t*>(data.data()));
    cv::Mat image;
    try {
        image = ToOpaqueBgr(cv::imdecode(encoded, cv::IMREAD_UNCHANGED));
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    if (image.empty()) return std::nullopt;
    RgbImage out;
    out.width = image.cols;
    out.height = image.rows;
    out.bgr.resize(static_cast<std::size_t>(image.cols) * image.rows * 3);
    image.copyTo(cv::Mat(image.rows, image.cols, CV_8UC3, out.bgr.data()));  // unpadded rows
    return out;
}

std::optional<ImageSize> HeaderSize(ImageFormat format, ByteSpan data) {
    switch (format) {
        case ImageFormat::Bmp:
            return ReadBmpSize(data);
        case ImageFormat::Png:
            return ReadPngSize(data);
        case ImageFormat::Jpeg:
            return ReadJpegSize(data);
        case ImageFormat::Tiff:
            return ReadTiffSize(data);
        case ImageFormat::Gif:
        case ImageFormat::Unknown:
            break;
    }
    return std::nullopt;
}

std::optional<RgbImage> ReadPixels(ImageFormat format, ByteSpan data) {
    switch (format) {
        case ImageFormat::Bmp:
            return DecodeBmp(data);
        case ImageFormat::Gif:
            return DecodeGif(data);
        case ImageFormat::Jpeg:
        case ImageFormat::Png:
        case ImageFormat::Tiff:
            return DecodeWithOpenCv(data);
        case ImageFormat::Unknown:
            break;
    }
    return std::nullopt;
}

DecodedImage Problem(ImageProblem problem) {
    return DecodedImage{{}, problem};
}

// Checks format and size from the headers alone: None, with the size in `size`, or the problem.
ImageProblem CheckHeaders(ImageFormat format, ByteSpan data, ImageSize& size) {
    std::optional<ImageSize> read;
    if (format == ImageFormat::Gif) {
        auto layout = ReadGifLayout(data);
        if (!layout) return ImageProblem::Format;
        if (layout->framePixels > kMaxFramePixels) return ImageProblem::Size;
        read = layout->screen;
    } else {
        read = HeaderSize(format, data);
    }
    if (!read) return ImageProblem::Format;
    if (!WithinLimits(read->width, read->height)) return ImageProblem::Size;
    size = *read;
    return ImageProblem::None;
}

}  // namespace

std::uint64_t ClaimedPixels(ByteSpan data) {
    ImageSize size;
    if (CheckHeaders(DetectImageFormat(data), data, size) != ImageProblem::None) return 0;
    return static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height);
}

DecodedImage DecodeImage(ByteSpan data) {
    ImageFormat format = DetectImageFormat(data);
    ImageSize size;
    if (ImageProblem problem = CheckHeaders(format, data, size); problem != ImageProblem::None) {
        return Problem(problem);
    }

    auto image = ReadPixels(format, data);
    if (!image) return Problem(ImageProblem::Format);
    if (!WithinLimits(image->width, image->height)) return Problem(ImageProblem::Size);
    return DecodedImage{std::move(*image), ImageProblem::None};
}

void SilenceImageLibraries() {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
}

}  // namespace vt::ocrd
