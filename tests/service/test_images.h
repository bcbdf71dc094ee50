#pragma once
// Image files built byte by byte, for the cases a drawing library will not produce.

#include <cstdint>
#include <vector>

#include "text/text.h"

namespace vt::ocrd::test {

// The BMP layouts the service reads.
enum class BmpLayout {
    Core1,  // OS/2 12-byte header, colour table of RGB triples
    Core8,
    Core24,
    Palette1,  // 40-byte info header, colour table of RGBQUADs
    Palette4,
    Palette8,
    Rgb16,  // BI_RGB 5-5-5
    Rgb24,
    Rgb32,          // BI_RGB blue, green, red, unused: what the program sends
    Bitfields16,    // BI_BITFIELDS 5-6-5, masks after the 40-byte header
    Bitfields32,    // BI_BITFIELDS 8-8-8, masks after the 40-byte header
    V5Bitfields32,  // 124-byte header holding its masks, an alpha mask too
};
inline constexpr BmpLayout kAllBmpLayouts[] = {
    BmpLayout::Core1,    BmpLayout::Core8,       BmpLayout::Core24,      BmpLayout::Palette1,
    BmpLayout::Palette4, BmpLayout::Palette8,    BmpLayout::Rgb16,       BmpLayout::Rgb24,
    BmpLayout::Rgb32,    BmpLayout::Bitfields16, BmpLayout::Bitfields32, BmpLayout::V5Bitfields32};

// Colours a layout keeps exactly: 2, 16 or 256 for the colour tables (the picture must not hold
// more distinct colours), all for the rest; 16-bit layouts keep 5 or 6 bits per channel.
int PaletteSize(BmpLayout layout);
bool IsSixteenBit(BmpLayout layout);
const char* NameOf(BmpLayout layout);

// `rgb` holds 0xRRGGBB per pixel, rows from the top. `topDown` stores the rows top-down
// (negative height; not for the core header) instead of bottom-up. The unused byte of 32-bit
// BI_RGB pixels is filled with 0xFF, as a capture's alpha.
Bytes Bmp(BmpLayout layout, int width, int height, const std::vector<std::uint32_t>& rgb,
          bool topDown = false);

// The same as Bmp(BmpLayout::Bitfields32 / Bitfields16, ...).
Bytes BitfieldsBmp32(int width, int height, const std::vector<std::uint32_t>& rgb,
                     bool topDown = false);
Bytes BitfieldsBmp16(int width, int height, const std::vector<std::uint32_t>& rgb);

// A PNG with an IHDR chunk claiming `width` x `height`, no pixel data, and its IEND chunk.
Bytes PngHeaderOnly(std::uint32_t width, std::uint32_t height);

}  // namespace vt::ocrd::test
