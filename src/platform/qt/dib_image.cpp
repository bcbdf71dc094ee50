/*
 * Turns a QImage into a 32-bit bitfield DIB. It converts the image to RGB32, writes the 40-byte
 * header and the three colour masks as little-endian fields, then copies the pixels bottom row
 * first as B, G, R, 0.
 */
#include "platform/qt/dib_image.h"

#include <QImage>

namespace vt {
namespace {

constexpr int kInfoHeaderSize = 40;
constexpr std::uint32_t kBiBitfields = 3;

// Least significant byte first, so 40 is written as the bytes 40, 0, 0, 0.
void Append32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Append16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

Bytes DibOfImage(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    // Four bytes per pixel keeps each row a multiple of four bytes, so rows need no padding; 3
    // pixels wide makes 12 bytes per row.
    const std::uint32_t rowBytes = 4u * image.width();
    const std::uint32_t imageSize = rowBytes * image.height();
    Bytes dib;
    // The 12 is room for the three 4-byte colour masks that follow the header.
    dib.reserve(kInfoHeaderSize + 12 + imageSize);
    Append32(dib, kInfoHeaderSize);
    Append32(dib, image.width());
    Append32(dib, image.height());
    Append16(dib, 1);   // planes
    Append16(dib, 32);  // bits per pixel
    Append32(dib, kBiBitfields);
    Append32(dib, imageSize);
    for (int i = 0; i < 4; ++i) Append32(dib, 0);  // resolution, colours used and important
    Append32(dib, 0x00FF0000);
    Append32(dib, 0x0000FF00);
    Append32(dib, 0x000000FF);
    dib.resize(dib.size() + imageSize);
    // Pixel data starts right after the header and masks, 52 bytes in.
    std::uint8_t* out = dib.data() + kInfoHeaderSize + 12;
    // The height is written positive, so the last scan line has to come first.
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, out += 4) {
            out[0] = static_cast<std::uint8_t>(qBlue(row[x]));
            out[1] = static_cast<std::uint8_t>(qGreen(row[x]));
            out[2] = static_cast<std::uint8_t>(qRed(row[x]));
            out[3] = 0;
        }
    }
    return dib;
}

}  // namespace vt
