#pragma once
// Decoding of the images a recognition request carries: BMP, JPEG, PNG, GIF and TIFF, with
// their size checked from the headers before any pixel is decoded.

#include <cstdint>

#include "service/image/image_headers.h"
#include "service/image/rgb_image.h"

namespace vt::ocrd {

// Sides outside these bounds are a size error, as with the cloud service.
inline constexpr std::int64_t kMinImageSide = 15;
inline constexpr std::int64_t kMaxImageSide = 8192;

enum class ImageProblem { None, Format, Size };

struct DecodedImage {
    RgbImage image;  // set when problem is None; transparent parts laid on white
    ImageProblem problem = ImageProblem::None;
};

// The pixels of the picture that DecodeImage would make of `data`, read from the headers alone;
// 0 when it would refuse the data before decoding.
std::uint64_t ClaimedPixels(ByteSpan data);

// Format: not one of the formats above, or broken (a truncated JPEG included). Size: a side
// outside the bounds, or a GIF whose frames hold more pixels than one largest image.
DecodedImage DecodeImage(ByteSpan data);

// Keeps the image libraries from printing their own diagnostics for every bad request.
void SilenceImageLibraries();

}  // namespace vt::ocrd
