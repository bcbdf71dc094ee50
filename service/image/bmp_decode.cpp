/*
 * Decodes BMP files of several layouts into three bytes per pixel, blue, green, red, top row
 * first. ReadLayout accepts only data that DetectImageFormat calls BMP. It picks the 12-byte core
 * header or an info header of 40 bytes or more by the size at offset 14, and gathers size, row
 * order, depth, and either a colour table for 1-, 4- and 8-bit pixels or masks for 16- and 32-bit
 * ones. Header sizes from 13 to 39 are refused. DecodeBmp checks that the rows fit and asks
 * PixelAt for each pixel.
 */
#include "service/image/bmp_decode.h"

#include <array>
#include <bit>

namespace vt::ocrd {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitfields = 3;
constexpr std::uint32_t kAlphaBitfields = 6;

// One colour channel of a 16- or 32-bit pixel: where its bits are and how to widen them.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t maximum = 0;  // the largest value of the channel's bits

    static std::optional<Channel> FromMask(std::uint32_t mask) {
        if (mask == 0) return Channel{};
        Channel channel{mask, std::countr_zero(mask), 0};
        std::uint32_t bits = mask >> channel.shift;
        if ((bits & (bits + 1)) != 0) return std::nullopt;  // not one run of bits
        channel.maximum = bits;
        return channel;
    }

    // A 5-bit field of 31 gives (31*255+15)/31 = 255; the field never exceeds maximum, so the
    // result fits a byte.
    std::uint8_t Value(std::uint32_t pixel) const {
        if (maximum == 0) return 0;
        return static_cast<std::uint8_t>(
            (std::uint64_t{(pixel & mask) >> shift} * 255 + maximum / 2) / maximum);
    }
};

struct Bgr {
    std::uint8_t blue = 0, green = 0, red = 0;
};

struct BmpLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool bottomUp = true;
    int bitCount = 0;
    std::size_t pixelOffset = 0;
    std::array<Channel, 3> channels;  // red, green, blue of 16- and 32-bit pixels
    std::vector<Bgr> palette;         // colours of 1-, 4- and 8-bit pixels
};

bool ReadMasks(ByteSpan data, std::size_t at, BmpLayout& layout) {
    if (at + 12 > data.size()) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        auto channel = Channel::FromMask(ReadLe32(data, at + 4 * i));
        if (!channel) return false;
        layout.channels[i] = *channel;
    }
    return true;
}

// BI_RGB 16- and 32-bit pixels use fixed masks; each is one run of bits, so the dereference always
// has a value.
void DefaultMasks(BmpLayout& layout) {
    bool five = layout.bitCount == 16;  // 16 bits: 5-5-5 with the top bit unused
    const std::uint32_t masks[3] = {five ? 0x7C00u : 0xFF0000u, five ? 0x03E0u : 0x00FF00u,
                                    five ? 0x001Fu : 0x0000FFu};
    for (std::size_t i = 0; i < 3; ++i) layout.channels[i] = *Channel::FromMask(masks[i]);
}

// Entries are blue, green, red, then a padding byte in info headers (entrySize 4) or nothing in
// core headers (3). The bound divides rather than multiplies, so a huge count cannot overflow.
bool ReadPalette(ByteSpan data, std::size_t at, std::size_t count, std::size_t entrySize,
                 BmpLayout& layout) {
    if (at > data.size() || count > (data.size() - at) / entrySize) return false;
    for (std::size_t i = 0; i < count; ++i, at += entrySize) {
        layout.palette.push_back({data[at], data[at + 1], data[at + 2]});
    }
    return true;
}

// Core headers hold unsigned 16-bit sides and no compression field, and rows stay bottom-up, the
// default. 1, 4 and 8 bits take a full table of 2, 16 or 256 entries right after the header.
std::optional<BmpLayout> ReadCoreLayout(ByteSpan data) {
    BmpLayout layout;
    layout.width = ReadLe16(data, 18);
    layout.height = ReadLe16(data, 20);
    layout.bitCount = ReadLe16(data, 24);
    if (ReadLe16(data, 22) != 1) return std::nullopt;
    if (layout.bitCount == 24) return layout;
    if (layout.bitCount != 1 && layout.bitCount != 4 && layout.bitCount != 8) return std::nullopt;
    std::size_t colours = std::size_t{1} << layout.bitCount;
    if (!ReadPalette(data, kFileHeaderSize + kCoreHeaderSize, colours, 3, layout)) {
        return std::nullopt;
    }
    return layout;
}

// The colour count at offset 46 is read, so all 54 bytes must be present. A negative height means
// top-down rows; its magnitude is the height.
std::optional<BmpLayout> ReadInfoLayout(ByteSpan data, std::uint32_t headerSize) {
    if (data.size() < kFileHeaderSize + kInfoHeaderSize) return std::nullopt;
    BmpLayout layout;
    layout.width = static_cast<std::int32_t>(ReadLe32(data, 18));
    std::int64_t height = static_cast<std::int32_t>(ReadLe32(data, 22));
    layout.bottomUp = height > 0;
    layout.height = height < 0 ? -height : height;
    layout.bitCount = ReadLe16(data, 28);
    std::uint32_t compression = ReadLe32(data, 30);
    if (ReadLe16(data, 26) != 1) return std::nullopt;
    std::size_t afterHeader = kFileHeaderSize + headerSize;
    switch (layout.bitCount) {
        case 1:
        case 4:
        case 8: {
            if (compression != kRgb) return std::nullopt;
            std::size_t maximum = std::size_t{1} << layout.bitCount;
            // A count of 0 or above the depth's limit means a full table: an 8-bit file with 0 or
            // 300 gets 256 entries.
            std::size_t colours = ReadLe32(data, 46);
            if (colours == 0 || colours > maximum) colours = maximum;
            if (!ReadPalette(data, afterHeader, colours, 4, layout)) return std::nullopt;
            return layout;
        }
        case 16:
        case 32:
            if (compression == kRgb) {
                DefaultMasks(layout);
                return layout;
            }
            if (compression != kBitfields && compression != kAlphaBitfields) return std::nullopt;
            // Masks follow a 40-byte header; longer headers hold them at the same place inside.
            if (!ReadMasks(data, kFileHeaderSize + kInfoHeaderSize, layout)) return std::nullopt;
            return layout;
        case 24:
            if (compression != kRgb) return std::nullopt;
            return layout;
        default:
            return std::nullopt;
    }
}

std::optional<BmpLayout> ReadLayout(ByteSpan data) {
    if (data.size() < kFileHeaderSize + kCoreHeaderSize ||
        DetectImageFormat(data) != ImageFormat::Bmp) {
        return std::nullopt;
    }
    std::uint32_t headerSize = ReadLe32(data, 14);
    std::optional<BmpLayout> layout;
    if (headerSize == kCoreHeaderSize) {
        layout = ReadCoreLayout(data);
    } else if (headerSize >= kInfoHeaderSize) {
        layout = ReadInfoLayout(data, headerSize);
    }
    if (!layout || layout->width <= 0 || layout->height <= 0) return std::nullopt;
    // The pixel offset is taken as written; DecodeBmp checks it against the data size.
    layout->pixelOffset = ReadLe32(data, 10);
    return layout;
}

// The colour of pixel `x` of the row that starts at `row`.
Bgr PixelAt(const BmpLayout& layout, const std::uint8_t* row, std::int64_t x) {
    switch (layout.bitCount) {
        case 24: {
            const std::uint8_t* p = row + 3 * x;
            return {p[0], p[1], p[2]};
        }
        case 16:
        case 32: {
            std::uint32_t pixel = 0;
            int bytes = layout.bitCount / 8;
            // Bytes are gathered from the last down to the first because they are little-endian:
            // 0x1F then 0x7C give 0x7C1F.
            for (int i = bytes - 1; i >= 0; --i) pixel = (pixel << 8) | row[bytes * x + i];
            return {layout.channels[2].Value(pixel), layout.channels[1].Value(pixel),
                    layout.channels[0].Value(pixel)};
        }
        default: {  // 1, 4 or 8 bits, the leftmost pixel in the highest bits of a byte
            std::int64_t bit = x * layout.bitCount;
            // With 4 bits, x = 1 gives bit 4 and shift 0, the low nibble of byte 0; x = 0 gives
            // shift 4. With 1 bit, x = 3 gives shift 4.
            unsigned shift = 8 - layout.bitCount - static_cast<unsigned>(bit % 8);
            std::size_t index = (row[bit / 8] >> shift) & ((1u << layout.bitCount) - 1);
            // An index past a short colour table gives black.
            return index < layout.palette.size() ? layout.palette[index] : Bgr{};
        }
    }
}

}  // namespace

std::optional<RgbImage> DecodeBmp(ByteSpan data) {
    auto layout = ReadLayout(data);
    if (!layout) return std::nullopt;
    // Rows are padded to 32-bit words: 5 one-bit pixels take 4 bytes, 3 24-bit pixels take
    // (72+31)/32*4 = 12.
    std::uint64_t stride =
        (static_cast<std::uint64_t>(layout->width) * static_cast<std::uint64_t>(layout->bitCount) +
         31) /
        32 * 4;
    std::uint64_t rows = static_cast<std::uint64_t>(layout->height);
    // Dividing by the row count, at least 1, tests the fit without a product that could overflow.
    if (layout->pixelOffset > data.size() || stride > (data.size() - layout->pixelOffset) / rows) {
        return std::nullopt;
    }

    RgbImage image;
    image.width = static_cast<int>(layout->width);
    image.height = static_cast<int>(layout->height);
    image.bgr.resize(static_cast<std::size_t>(layout->width * layout->height) * 3);
    std::uint8_t* out = image.bgr.data();
    for (std::int64_t y = 0; y < layout->height; ++y) {
        // Output goes top row first, so bottom-up files start at their last stored row.
        std::int64_t fileRow = layout->bottomUp ? layout->height - 1 - y : y;
        const std::uint8_t* row =
            data.data() + layout->pixelOffset + static_cast<std::size_t>(fileRow) * stride;
        for (std::int64_t x = 0; x < layout->width; ++x) {
            Bgr colour = PixelAt(*layout, row, x);
            *out++ = colour.blue;
            *out++ = colour.green;
            *out++ = colour.red;
        }
    }
    return image;
}

}  // namespace vt::ocrd
