/*
 * Picks a decoder by the file's signature and hands it limits that join the service's own bounds
 * to the caller's. Each decoder calls the joined admit with the size, and the working memory, that
 * it read from its own headers before any pixel is decoded. BMP goes through a small wrapper that
 * makes this check itself, since its reader takes no limits.
 */
#include "service/image/image_decode.h"

#include <tiffio.h>
#include <opencv2/core/utils/logger.hpp>

#include <algorithm>

#include "service/image/bmp_decode.h"
#include "service/image/gif_decode.h"
#include "service/image/jpeg_decode.h"
#include "service/image/png_decode.h"
#include "service/image/tiff_decode.h"

namespace vt::ocrd {
namespace {

// Both sides must lie between kMinImageSide and kMaxImageSide: the smaller side is checked against
// the minimum and the larger against the maximum.
bool WithinLimits(ImageSize size) {
    return std::min(size.width, size.height) >= kMinImageSide &&
           std::max(size.width, size.height) <= kMaxImageSide;
}

// Our own reader: the size from the same headers that it decodes by.
DecodedImage DecodeBmpChecked(ByteSpan data, const DecodeLimits& limits) {
    auto size = ReadBmpSize(data);
    if (!size) return {{}, ImageProblem::Format};
    // A BMP reports no decoder working memory, so only the sides and the caller's admit can refuse
    // it.
    if (!limits.admit(*size, 0)) return {{}, ImageProblem::Size};
    auto image = DecodeBmp(data);
    if (!image) return {{}, ImageProblem::Format};
    return {std::move(*image), ImageProblem::None};
}

}  // namespace

DecodedImage DecodeImage(ByteSpan data, const DecodeLimits& limits) {
    // The caller's admit is optional: an empty function is skipped, so a default DecodeLimits gets
    // only the service's bounds. The lambda holds `limits` by reference, so `checked` must not
    // outlive this call.
    DecodeLimits checked{limits.deadline, [&limits](ImageSize size, std::uint64_t working) {
                             return WithinLimits(size) && working <= kMaxDecoderWorkingBytes &&
                                    (!limits.admit || limits.admit(size, working));
                         }};
    switch (DetectImageFormat(data)) {
        case ImageFormat::Bmp:
            return DecodeBmpChecked(data, checked);
        case ImageFormat::Jpeg:
            return DecodeJpeg(data, checked);
        case ImageFormat::Png:
            return DecodePng(data, checked);
        case ImageFormat::Gif:
            return DecodeGif(data, checked);
        case ImageFormat::Tiff:
            return DecodeTiff(data, checked);
        case ImageFormat::Unknown:
            break;
    }
    // An unknown signature falls out of the switch and is reported as Format.
    return {{}, ImageProblem::Format};
}

void SilenceImageLibraries() {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    // Null handlers make libtiff drop its error and warning messages; DecodeTiff still sees
    // failures in the return values it checks.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
}

}  // namespace vt::ocrd
