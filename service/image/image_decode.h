#pragma once
// Decoding of the images a recognition request carries: BMP, JPEG, PNG, GIF and TIFF, each by a
// decoder that reads its own headers first, so that the size it will really decode is checked
// before any pixel is decoded.

#include "service/image/decoding.h"

namespace vt::ocrd {

// Format: not one of the formats above, or broken (a truncated file included). Size: a side out
// of bounds, more decoder memory than kMaxDecoderWorkingBytes, or refused by `limits.admit` (when
// given). Time: past `limits.deadline`.
DecodedImage DecodeImage(ByteSpan data, const DecodeLimits& limits = {});

// Keeps the image libraries from printing their own diagnostics for every bad request.
void SilenceImageLibraries();

}  // namespace vt::ocrd
