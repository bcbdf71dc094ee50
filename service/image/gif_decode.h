#pragma once
// The first picture of a GIF, through giflib, on its logical screen.

#include "service/image/decoding.h"

namespace vt::ocrd {

// The first frame drawn on a white logical screen, its transparent pixels left white. Read
// record by record up to the end of that frame; the rest of the file is not read. Extensions
// before it may hold at most 65,536 data blocks together.
DecodedImage DecodeGif(ByteSpan data, const DecodeLimits& limits);

}  // namespace vt::ocrd
