/*
 * Builds BMP and PNG files byte by byte for tests. FormatOf turns each BmpLayout into a header
 * size, bit depth, compression code and channel masks. Bmp uses that to lay out the file header,
 * the core or info header, any separate masks, a colour table gathered from the pixels, and the
 * padded rows. It packs 16- and 32-bit pixels through Packed. PutLe writes the little-endian BMP
 * fields, while PutBe32 and Crc32 serve the big-endian, checksummed chunks of PngHeaderOnly.
 */
#include "service/test_images.h"

#include <algorithm>

namespace vt::ocrd::test {
namespace {

void PutLe(Bytes& out, std::uint32_t value, int size) {
    // Writes the low `size` bytes, lowest first; bits above 8*size are dropped, so a 2-byte core
    // field keeps only the value modulo 65536.
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutBe32(Bytes& out, std::uint32_t value) {
    // Highest byte first, the order PNG uses for chunk lengths and checksums.
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Bitwise CRC-32 with no table: the mask 0 - (crc & 1) is all ones when the low bit is set
        // and zero otherwise, so the constant is XORed in only in that case.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

struct LayoutFormat {
    std::uint32_t headerSize;
    int bitCount;
    std::uint32_t compression;
    std::vector<std::uint32_t> masks;  // red, green, blue[, alpha]
};

LayoutFormat FormatOf(BmpLayout layout) {
    switch (layout) {
        case BmpLayout::Core1:
            return {12, 1, 0, {}};
        case BmpLayout::Core8:
            return {12, 8, 0, {}};
        case BmpLayout::Core24:
            return {12, 24, 0, {}};
        case BmpLayout::Palette1:
            return {40, 1, 0, {}};
        case BmpLayout::Palette4:
            return {40, 4, 0, {}};
        case BmpLayout::Palette8:
            return {40, 8, 0, {}};
        case BmpLayout::Rgb16:
            return {40, 16, 0, {}};
        case BmpLayout::Rgb24:
            return {40, 24, 0, {}};
        case BmpLayout::Rgb32:
            return {40, 32, 0, {}};
        case BmpLayout::Bitfields16:
            return {40, 16, 3, {0xF800, 0x07E0, 0x001F}};
        case BmpLayout::Bitfields32:
            return {40, 32, 3, {0xFF0000, 0x00FF00, 0x0000FF}};
        case BmpLayout::V5Bitfields32:
            return {124, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
    }
    // Reached for no listed layout; it yields a zero format with header size 0 and bit depth 0.
    return {};
}

// The pixel value of colour `rgb` in a 16- or 32-bit layout.
std::uint32_t Packed(const LayoutFormat& format, std::uint32_t rgb) {
    std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // 32-bit layouts put 0xFF in the top byte, which the V5 alpha mask selects and BI_RGB leaves
    // unused.
    if (format.bitCount == 32) return 0xFF000000 | (r << 16) | (g << 8) | b;
    // Bitfields 5-6-5 keeps the top 5, 6 and 5 bits of each channel: 0xFF8040 becomes 31<<11 |
    // 32<<5 | 8 = 0xFC08.
    if (format.compression == 3) return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    // Otherwise it packs BI_RGB 5-5-5 with the top bit clear: 0xFF8040 becomes 31<<10 | 16<<5 | 8
    // = 0x7E08.
    return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
}

}  // namespace

int PaletteSize(BmpLayout layout) {
    int bits = FormatOf(layout).bitCount;
    // Gives 2, 16 or 256 entries for 1-, 4- and 8-bit layouts, and 0 for 16 bits and more.
    return bits <= 8 ? 1 << bits : 0;
}

bool IsSixteenBit(BmpLayout layout) {
    return FormatOf(layout).bitCount == 16;
}

const char* NameOf(BmpLayout layout) {
    constexpr const char* kNames[] = {
        "core 1-bit",    "core 8-bit",       "core 24-bit",      "palette 1-bit",
        "palette 4-bit", "palette 8-bit",    "BI_RGB 16-bit",    "BI_RGB 24-bit",
        "BI_RGB 32-bit", "bitfields 16-bit", "bitfields 32-bit", "V5 bitfields 32-bit"};
    // Indexed by the enum's value, so kNames must list the names in the enum's declaration order.
    return kNames[static_cast<int>(layout)];
}

Bytes Bmp(BmpLayout layout, int width, int height, const std::vector<std::uint32_t>& rgb,
          bool topDown) {
    LayoutFormat format = FormatOf(layout);
    bool core = format.headerSize == 12;
    std::vector<std::uint32_t> palette;
    // Distinct colours, in order of first appearance, become the colour table, so the first
    // pixel's colour gets index 0.
    if (format.bitCount <= 8) {
        for (std::uint32_t colour : rgb) {
            if (std::find(palette.begin(), palette.end(), colour) == palette.end()) {
                palette.push_back(colour);
            }
        }
        // With more distinct colours than the bit depth can index, the result is empty instead of
        // a file.
        if (palette.size() > static_cast<std::size_t>(1 << format.bitCount)) return {};
    }
    // Only a 40-byte header with BI_BITFIELDS is followed by three separate mask words; the
    // 124-byte V5 header holds its masks itself.
    std::uint32_t masksSize = format.headerSize == 40 && format.compression == 3 ? 12 : 0;
    std::uint32_t tableSize = static_cast<std::uint32_t>(palette.size()) * (core ? 3 : 4);
    // Rows are padded to whole 4-byte words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes.
    std::uint32_t stride = (static_cast<std::uint32_t>(width * format.bitCount) + 31) / 32 * 4;
    // The file header, info header, masks and colour table come before the pixels: an 8-bit
    // picture with two colours gives 14 + 40 + 0 + 8 = 62.
    std::uint32_t dataOffset = 14 + format.headerSize + masksSize + tableSize;

    Bytes out = {'B', 'M'};
    // The whole file size is the pixel offset plus one stride per row.
    PutLe(out, dataOffset + stride * height, 4);
    PutLe(out, 0, 4);
    PutLe(out, dataOffset, 4);
    PutLe(out, format.headerSize, 4);
    if (core) {
        PutLe(out, static_cast<std::uint32_t>(width), 2);
        PutLe(out, static_cast<std::uint32_t>(height), 2);
        PutLe(out, 1, 2);
        PutLe(out, static_cast<std::uint32_t>(format.bitCount), 2);
    } else {
        PutLe(out, static_cast<std::uint32_t>(width), 4);
        // A negative height marks top-down rows in the info header; the core header stores its
        // height unsigned.
        PutLe(out, static_cast<std::uint32_t>(topDown ? -height : height), 4);
        PutLe(out, 1, 2);
        PutLe(out, static_cast<std::uint32_t>(format.bitCount), 2);
        PutLe(out, format.compression, 4);
        PutLe(out, stride * height, 4);
        PutLe(out, 3780, 4);
        PutLe(out, 3780, 4);
        // The number of colours used equals the table's length, and is 0 for layouts without a
        // table.
        PutLe(out, static_cast<std::uint32_t>(palette.size()), 4);
        PutLe(out, 0, 4);
        for (std::uint32_t mask : format.masks) PutLe(out, mask, 4);
        // Pads a V5 header from its 16 mask bytes up to its full 124 bytes; for the other info
        // layouts the size already matches and nothing changes.
        out.resize(14 + format.headerSize + masksSize, 0);  // the rest of a V5 header: zeros
    }
    // 0xRRGGBB written little-endian gives blue, green and red, then a zero byte in 4-byte
    // entries.
    for (std::uint32_t colour : palette) PutLe(out, colour, core ? 3 : 4);  // blue, green, red
    for (int row = 0; row < height; ++row) {
        // Bottom-up files start with the picture's last row.
        int y = topDown ? row : height - 1 - row;
        Bytes line(stride, 0);
        for (int x = 0; x < width; ++x) {
            std::uint32_t colour = rgb[static_cast<std::size_t>(y * width + x)];
            if (format.bitCount <= 8) {
                auto index = static_cast<std::uint32_t>(
                    std::find(palette.begin(), palette.end(), colour) - palette.begin());
                // Pixels fill each byte from its high bits: at 4 bits, x = 0 shifts by 4 into the
                // high nibble and x = 1 shifts by 0 into the low one.
                int bit = x * format.bitCount;
                line[static_cast<std::size_t>(bit / 8)] |=
                    static_cast<std::uint8_t>(index << (8 - format.bitCount - bit % 8));
            } else if (format.bitCount == 24) {
                // The little-endian bytes of 0xRRGGBB are blue, green, red.
                for (int i = 0; i < 3; ++i)
                    line[static_cast<std::size_t>(3 * x + i)] = (colour >> (8 * i)) & 0xFF;
            } else {
                std::uint32_t pixel = Packed(format, colour);
                int bytes = format.bitCount / 8;
                for (int i = 0; i < bytes; ++i) {
                    line[static_cast<std::size_t>(bytes * x + i)] = (pixel >> (8 * i)) & 0xFF;
                }
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

Bytes BitfieldsBmp32(int width, int height, const std::vector<std::uint32_t>& rgb, bool topDown) {
    return Bmp(BmpLayout::Bitfields32, width, height, rgb, topDown);
}

Bytes BitfieldsBmp16(int width, int height, const std::vector<std::uint32_t>& rgb) {
    return Bmp(BmpLayout::Bitfields16, width, height, rgb);
}

Bytes PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutBe32(out, 13);
    std::size_t chunkStart = out.size();
    for (char c : {'I', 'H', 'D', 'R'}) out.push_back(static_cast<std::uint8_t>(c));
    PutBe32(out, width);
    PutBe32(out, height);
    out.insert(out.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    PutBe32(out, Crc32(out.data() + chunkStart, out.size() - chunkStart));
    PutBe32(out, 0);
    for (char c : {'I', 'E', 'N', 'D'}) out.push_back(static_cast<std::uint8_t>(c));
    PutBe32(out, Crc32(out.data() + out.size() - 4, 4));
    return out;
}

}  // namespace vt::ocrd::test
