#pragma once
// A picture as a device-independent bitmap, the form in which a capture and a clipboard picture
// reach the rest of the program.

#include "text/text.h"

class QImage;

namespace vt {

// The 32-bit BI_BITFIELDS DIB of `image`: a 40-byte BITMAPINFOHEADER (height positive: rows
// bottom-up), the red, green and blue masks, then the rows of 4-byte pixels B, G, R, 0.
Bytes DibOfImage(const QImage& image);

}  // namespace vt
