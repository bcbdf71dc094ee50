#pragma once
// What every decoder of the service shares: the limits it decodes under and what it gives.

#include <chrono>
#include <cstdint>
#include <functional>

#include "service/image/image_headers.h"
#include "service/image/rgb_image.h"

namespace vt::ocrd {

// Sides outside these bounds are a size error, as with the cloud service.
inline constexpr std::int64_t kMinImageSide = 15;
inline constexpr std::int64_t kMaxImageSide = 8192;

// Memory a decoder may hold beside the decoded picture (libjpeg's coefficients of a progressive
// file, libtiff's strip and band, an interlaced PNG gathered whole); a file that needs more is
// refused as too large.
inline constexpr std::uint64_t kMaxDecoderWorkingBytes = 64 * 1024 * 1024;

enum class ImageProblem {
    None,
    Format,  // not a picture the service reads, or broken
    Size,    // a side out of bounds, or more decoder memory than allowed
    Time,    // not decoded by the deadline
};

struct DecodedImage {
    RgbImage image;  // set when problem is None; transparent parts laid on white
    ImageProblem problem = ImageProblem::None;
};

struct DecodeLimits {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // Called once, when the decoder's own reading of the headers has given the size it will
    // decode and before any pixel is decoded, with the bytes the decoder will hold beside the
    // decoded picture. False refuses the picture as too large. It may wait (for memory).
    std::function<bool(ImageSize size, std::uint64_t workingBytes)> admit;
};

// Bytes of the decoded picture of `size`: three per pixel.
inline std::uint64_t DecodedBytes(ImageSize size) {
    return static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) * 3;
}

// The deadline is looked at once per this many rows.
inline constexpr int kRowsBetweenDeadlineChecks = 64;

}  // namespace vt::ocrd
