/*
 * Reads signatures and the few header fields that are needed before decoding. DetectImageFormat
 * compares fixed leading bytes. ReadBmpSize reuses it, along with the little-endian readers, to
 * take width and height from the BMP info header.
 */
#include "service/image/image_headers.h"

#include <algorithm>

namespace vt::ocrd {
namespace {

bool StartsWith(ByteSpan data, std::initializer_list<std::uint8_t> prefix) {
    // Data shorter than the prefix never matches, and the size test comes first so std::equal
    // never reads past the end.
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

}  // namespace

std::uint16_t ReadLe16(ByteSpan data, std::size_t at) {
    // Low byte first: bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

std::uint32_t ReadLe32(ByteSpan data, std::size_t at) {
    return std::uint32_t{data[at]} | (std::uint32_t{data[at + 1]} << 8) |
           (std::uint32_t{data[at + 2]} << 16) | (std::uint32_t{data[at + 3]} << 24);
}

ImageFormat DetectImageFormat(ByteSpan data) {
    if (StartsWith(data, {'B', 'M'})) return ImageFormat::Bmp;
    if (StartsWith(data, {0xFF, 0xD8, 0xFF})) return ImageFormat::Jpeg;
    if (StartsWith(data, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return ImageFormat::Png;
    if (StartsWith(data, {'G', 'I', 'F', '8', '7', 'a'}) ||
        StartsWith(data, {'G', 'I', 'F', '8', '9', 'a'})) {
        return ImageFormat::Gif;
    }
    // TIFF begins with its byte order, II for little-endian or MM for big-endian, followed by 42
    // in that order.
    if (StartsWith(data, {'I', 'I', 42, 0}) || StartsWith(data, {'M', 'M', 0, 42})) {
        return ImageFormat::Tiff;
    }
    return ImageFormat::Unknown;
}

std::optional<ImageSize> ReadBmpSize(ByteSpan data) {
    // File header (14 bytes), then the info header: its size, then width and height.
    if (data.size() < 26 || DetectImageFormat(data) != ImageFormat::Bmp) return std::nullopt;
    std::uint32_t headerSize = ReadLe32(data, 14);
    // The 12-byte core header holds 16-bit unsigned sides at offsets 18 and 20.
    if (headerSize == 12) return ImageSize{ReadLe16(data, 18), ReadLe16(data, 20)};  // OS/2 core
    // Any other header shorter than 40 bytes is refused.
    if (headerSize < 40) return std::nullopt;
    // The 32-bit fields are signed; a negative height marks a top-down bitmap, so its magnitude is
    // returned, held in 64 bits.
    std::int64_t width = static_cast<std::int32_t>(ReadLe32(data, 18));
    std::int64_t height = static_cast<std::int32_t>(ReadLe32(data, 22));
    return ImageSize{width, height < 0 ? -height : height};
}

}  // namespace vt::ocrd
