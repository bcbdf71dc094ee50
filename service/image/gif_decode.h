#pragma once
// The first picture of a GIF, through giflib, on its logical screen.

#include <optional>

#include "service/image/image_headers.h"
#include "service/image/rgb_image.h"

namespace vt::ocrd {

// The first frame drawn on a white logical screen, its transparent pixels left white. Nothing
// when giflib cannot read the file. The caller checks the layout (ReadGifLayout) first: giflib
// reads every frame into memory.
std::optional<RgbImage> DecodeGif(ByteSpan data);

}  // namespace vt::ocrd
