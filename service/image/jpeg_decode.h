#pragma once
// JPEG through libjpeg: the size from its own header read, then the rows, to 8-bit BGR.

#include "service/image/decoding.h"

namespace vt::ocrd {

// Baseline and progressive, grey, YCbCr, RGB, CMYK and YCCK (Adobe's inverted form). A file that
// ends before its last row is refused.
DecodedImage DecodeJpeg(ByteSpan data, const DecodeLimits& limits);

}  // namespace vt::ocrd
