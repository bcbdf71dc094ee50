#pragma once
// TIFF through libtiff: the size from its own directory read, then the rows in bands, to 8-bit
// BGR.

#include "service/image/decoding.h"

namespace vt::ocrd {

// The first picture of the file, in every layout libtiff's RGBA reader takes (1 to 16 bits per
// sample, grey, palette, RGB, CMYK, YCbCr, strips or tiles); 16-bit samples keep their high byte,
// transparency is laid on white. Floating-point samples are refused, and so is a strip or tile
// that alone would decode to more than 32 MiB.
DecodedImage DecodeTiff(ByteSpan data, const DecodeLimits& limits);

}  // namespace vt::ocrd
