#include "service/image/image_headers.h"

#include <algorithm>

namespace vt::ocrd {
namespace {

bool StartsWith(ByteSpan data, std::initializer_list<std::uint8_t> prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

// Size in bytes of a colour table announced by a GIF flags byte (bit 7 set: present).
std::size_t GifColourTableSize(std::uint8_t flags) {
    return (flags & 0x80) ? std::size_t{3} << ((flags & 7) + 1) : 0;
}

// Skips a chain of data sub-blocks (length byte, data, ... , zero byte) starting at `at`.
std::optional<std::size_t> SkipGifSubBlocks(ByteSpan data, std::size_t at) {
    while (at < data.size()) {
        std::size_t length = data[at];
        at += 1 + length;
        if (length == 0) return at;
    }
    return std::nullopt;
}

}  // namespace

std::uint16_t ReadLe16(ByteSpan data, std::size_t at) {
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

std::uint32_t ReadLe32(ByteSpan data, std::size_t at) {
    return std::uint32_t{data[at]} | (std::uint32_t{data[at + 1]} << 8) |
           (std::uint32_t{data[at + 2]} << 16) | (std::uint32_t{data[at + 3]} << 24);
}

std::uint16_t ReadBe16(ByteSpan data, std::size_t at) {
    return static_cast<std::uint16_t>((data[at] << 8) | data[at + 1]);
}

std::uint32_t ReadBe32(ByteSpan data, std::size_t at) {
    return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
           (std::uint32_t{data[at + 2]} << 8) | std::uint32_t{data[at + 3]};
}

ImageFormat DetectImageFormat(ByteSpan data) {
    if (StartsWith(data, {'B', 'M'})) return ImageFormat::Bmp;
    if (StartsWith(data, {0xFF, 0xD8, 0xFF})) return ImageFormat::Jpeg;
    if (StartsWith(data, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return ImageFormat::Png;
    if (StartsWith(data, {'G', 'I', 'F', '8', '7', 'a'}) ||
        StartsWith(data, {'G', 'I', 'F', '8', '9', 'a'})) {
        return ImageFormat::Gif;
    }
    if (StartsWith(data, {'I', 'I', 42, 0}) || StartsWith(data, {'M', 'M', 0, 42})) {
        return ImageFormat::Tiff;
    }
    return ImageFormat::Unknown;
}

std::optional<ImageSize> ReadBmpSize(ByteSpan data) {
    // File header (14 bytes), then the info header: its size, then width and height.
    if (data.size() < 26 || DetectImageFormat(data) != ImageFormat::Bmp) return std::nullopt;
    std::uint32_t headerSize = ReadLe32(data, 14);
    if (headerSize == 12) return ImageSize{ReadLe16(data, 18), ReadLe16(data, 20)};  // OS/2 core
    if (headerSize < 40) return std::nullopt;
    std::int64_t width = static_cast<std::int32_t>(ReadLe32(data, 18));
    std::int64_t height = static_cast<std::int32_t>(ReadLe32(data, 22));
    return ImageSize{width, height < 0 ? -height : height};
}

std::optional<ImageSize> ReadPngSize(ByteSpan data) {
    // Signature (8 bytes), then the IHDR chunk: length, type, width and height big-endian.
    if (data.size() < 24 || DetectImageFormat(data) != ImageFormat::Png ||
        !std::equal(data.begin() + 12, data.begin() + 16, "IHDR")) {
        return std::nullopt;
    }
    return ImageSize{ReadBe32(data, 16), ReadBe32(data, 20)};
}

std::optional<ImageSize> ReadJpegSize(ByteSpan data) {
    if (DetectImageFormat(data) != ImageFormat::Jpeg) return std::nullopt;
    std::optional<ImageSize> size;
    std::size_t at = 2;
    while (at + 2 <= data.size()) {
        if (data[at] != 0xFF) return std::nullopt;
        std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9) return size;                             // end of image
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        if (at + 4 > data.size()) return std::nullopt;
        std::size_t length = ReadBe16(data, at + 2);
        if (length < 2 || at + 2 + length > data.size()) return std::nullopt;
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || size) return std::nullopt;
            size = ImageSize{ReadBe16(data, at + 7), ReadBe16(data, at + 5)};
        }
        at += 2 + length;
        if (marker == 0xDA) {  // entropy-coded data up to the next marker that is not a restart
            while (at + 1 < data.size() &&
                   !(data[at] == 0xFF && data[at + 1] != 0 && data[at + 1] != 0xFF &&
                     (data[at + 1] < 0xD0 || data[at + 1] > 0xD7))) {
                ++at;
            }
        }
    }
    return std::nullopt;  // no end-of-image marker
}

std::optional<ImageSize> ReadTiffSize(ByteSpan data) {
    if (data.size() < 8 || DetectImageFormat(data) != ImageFormat::Tiff) return std::nullopt;
    bool little = data[0] == 'I';
    auto read16 = [&](std::size_t at) { return little ? ReadLe16(data, at) : ReadBe16(data, at); };
    auto read32 = [&](std::size_t at) { return little ? ReadLe32(data, at) : ReadBe32(data, at); };
    std::size_t directory = read32(4);
    if (directory > data.size() - 2) return std::nullopt;
    std::size_t entries = read16(directory);
    if (entries > (data.size() - directory - 2) / 12) return std::nullopt;
    std::int64_t width = -1, height = -1;
    for (std::size_t i = 0; i < entries; ++i) {
        std::size_t entry = directory + 2 + 12 * i;
        std::uint16_t tag = read16(entry), type = read16(entry + 2);
        if (tag != 256 && tag != 257) continue;
        std::int64_t value = type == 3 ? read16(entry + 8) : type == 4 ? read32(entry + 8) : -1;
        (tag == 256 ? width : height) = value;
    }
    if (width < 0 || height < 0) return std::nullopt;
    return ImageSize{width, height};
}

std::optional<GifLayout> ReadGifLayout(ByteSpan data) {
    if (data.size() < 13 || DetectImageFormat(data) != ImageFormat::Gif) return std::nullopt;
    GifLayout layout;
    layout.screen = {ReadLe16(data, 6), ReadLe16(data, 8)};
    std::size_t at = 13 + GifColourTableSize(data[10]);
    while (at < data.size()) {
        std::uint8_t block = data[at];
        if (block == 0x3B) return layout;  // trailer
        if (block == 0x21) {               // extension: label, then sub-blocks
            if (at + 2 > data.size()) return std::nullopt;
            auto next = SkipGifSubBlocks(data, at + 2);
            if (!next) return std::nullopt;
            at = *next;
        } else if (block == 0x2C) {  // image: descriptor, colour table, code size, sub-blocks
            if (at + 11 > data.size()) return std::nullopt;
            std::int64_t left = ReadLe16(data, at + 1), top = ReadLe16(data, at + 3);
            std::int64_t width = ReadLe16(data, at + 5), height = ReadLe16(data, at + 7);
            if (left + width > layout.screen.width || top + height > layout.screen.height) {
                return std::nullopt;
            }
            layout.framePixels += static_cast<std::uint64_t>(width * height);
            at += 10 + GifColourTableSize(data[at + 9]) + 1;
            auto next = SkipGifSubBlocks(data, at);
            if (!next) return std::nullopt;
            at = *next;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;  // no trailer
}

}  // namespace vt::ocrd
