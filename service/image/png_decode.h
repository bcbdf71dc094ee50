#pragma once
// PNG through libpng: the size from its own header read, then the rows, to 8-bit BGR.

#include "service/image/decoding.h"

namespace vt::ocrd {

// Every colour type and depth; 16-bit samples keep their high byte, transparency is laid on
// white. An interlaced file with transparency is gathered whole (four bytes a pixel) before it is
// laid on white.
DecodedImage DecodePng(ByteSpan data, const DecodeLimits& limits);

}  // namespace vt::ocrd
