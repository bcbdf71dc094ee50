#pragma once
// Decoder for every BMP layout the service accepts: the OS/2 core header (1, 4, 8, 24 bits per
// pixel), the Windows info header and its longer versions (V4, V5) with 1, 4, 8 bits through a
// colour table, 16 bits (5-5-5), 24 bits and 32 bits (blue, green, red, unused byte: the form in
// which the program sends its captures), and 16 or 32 bits under BI_BITFIELDS or
// BI_ALPHABITFIELDS masks. Rows bottom-up or top-down. Run-length compressed files are refused.
// Alpha is ignored: screen captures carry no meaningful transparency in a BMP.

#include <optional>

#include "service/image/image_headers.h"
#include "service/image/rgb_image.h"

namespace vt::ocrd {

// Gives nothing for a file that is not one of the layouts above, has bad masks or a colour
// table or pixel rows that the file does not hold in full.
std::optional<RgbImage> DecodeBmp(ByteSpan data);

}  // namespace vt::ocrd
