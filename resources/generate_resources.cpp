// Draws the tips-panel picture (panel.bmp), the overlay's pointer (overlay_arrow.cur) and the
// application icon (icons/hicolor/<N>x<N>/apps/veltrace.png) and writes them into the folder
// given as the only argument. The first two have fixed byte layouts: a 174x147 24-bit BMP of
// 77,082 bytes, and a 2,238-byte cursor file with one 32x32 8-bit image.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian, as the BMP and cursor headers require: 0x1234 is written as 0x34, then 0x12.
void Put16(Bytes& out, std::uint16_t value) {
    out.push_back(value & 0xFF);
    out.push_back(value >> 8);
}

// Writes the low half first, so the whole 32-bit value comes out little-endian.
void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Writes the 40-byte info header that both files share. The colours-used and important-colours
// fields stay 0, which for the 8-bit cursor means the full 256-entry palette that ArrowCur writes.
void PutInfoHeader(Bytes& out, int width, int height, int bits, std::uint32_t imageSize,
                   std::uint32_t pixelsPerMetre) {
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height);
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, 0);  // BI_RGB
    Put32(out, imageSize);
    Put32(out, pixelsPerMetre);
    Put32(out, pixelsPerMetre);
    Put32(out, 0);
    Put32(out, 0);
}

QImage DrawPanel() {
    // The top `strip` rows form a light header band, and the rest is a vertical blue gradient.
    const int width = 174, height = 147, strip = 24;
    // The image starts uninitialised, but the two gradient fills below cover rows 0 to 23 and 24
    // to 146, which together span every pixel.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient body(0, strip, 0, height);
    body.setColorAt(0, QColor(58, 126, 204));
    body.setColorAt(1, QColor(16, 52, 120));
    painter.fillRect(0, strip, width, height - strip, body);
    QLinearGradient header(0, 0, 0, strip);
    header.setColorAt(0, QColor(236, 243, 252));
    header.setColorAt(1, QColor(204, 222, 244));
    painter.fillRect(0, 0, width, strip, header);
    // A one-pixel divider is drawn over the first body row, after both fills so that neither
    // covers it.
    painter.fillRect(0, strip, width, 1, QColor(120, 160, 210));

    // A small picture icon: a framed landscape with a sun.
    const QRect icon(6, 4, 17, 15);
    // The white border and the sky inset by one pixel are filled before antialiasing is turned on,
    // so their edges stay hard.
    painter.fillRect(icon, QColor(255, 255, 255));
    painter.fillRect(icon.adjusted(1, 1, -1, -1), QColor(150, 200, 240));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 200, 40));
    painter.drawEllipse(QPointF(17.5, 8.5), 2.5, 2.5);
    painter.setBrush(QColor(60, 150, 70));
    painter.drawPolygon(QPolygonF({{7, 18}, {12, 10}, {16, 15}, {18, 13}, {22, 18}}));
    painter.setPen(QColor(40, 80, 140));
    painter.setBrush(Qt::NoBrush);
    // The rectangle is inset by half a pixel so that the one-pixel pen falls on the outer ring of
    // the 17x15 icon instead of straddling two pixels.
    painter.drawRect(QRectF(icon).adjusted(0.5, 0.5, -0.5, -0.5));

    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(22, 54, 112));
    // The title starts right of the icon at x = 29 and is centred vertically in the header strip.
    painter.drawText(QRect(29, 0, 100, strip), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("截图"));
    return image;
}

Bytes PanelBmp(const QImage& image) {
    const int width = image.width(), height = image.height();
    // Rows are padded to a multiple of four bytes: 174 * 3 = 522 bytes become 524, so imageSize is
    // 524 * 147 = 77,028.
    const int stride = (width * 3 + 3) / 4 * 4;
    const std::uint32_t imageSize = stride * height;
    Bytes out{'B', 'M'};
    // The file header holds the total size, a reserved zero, and the pixel offset 54, which lies
    // just past the 14-byte file header and the 40-byte info header.
    Put32(out, 54 + imageSize);
    Put32(out, 0);
    Put32(out, 54);
    PutInfoHeader(out, width, height, 24, imageSize, 2880);
    // A positive height in the header means the first stored row is the picture's bottom row.
    for (int y = height - 1; y >= 0; --y) {  // bottom-up
        for (int x = 0; x < width; ++x) {
            // BMP stores each pixel as blue, green, red.
            const QRgb pixel = image.pixel(x, y);
            out.insert(out.end(), {std::uint8_t(qBlue(pixel)), std::uint8_t(qGreen(pixel)),
                                   std::uint8_t(qRed(pixel))});
        }
        // Adds the two zero bytes of row padding that this width needs.
        out.insert(out.end(), stride - width * 3, 0);
    }
    return out;
}

// A multicoloured arrow with its tip at (0, 0): rainbow bands inside a black outline.
QImage DrawArrow() {
    // ARGB keeps the area outside the arrow transparent, and ArrowCur turns that transparency into
    // the AND mask.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QPainterPath arrow;
    arrow.addPolygon(
        QPolygonF({{0, 0}, {0, 21}, {5, 16}, {9, 25}, {12, 24}, {8, 15}, {15, 15}, {0, 0}}));
    QLinearGradient fill(0, 0, 0, 25);
    const QColor bands[] = {{230, 40, 40}, {245, 140, 20}, {240, 220, 30},
                            {50, 190, 70}, {40, 130, 230}, {150, 60, 200}};
    // The stops at 0, 0.2, ... 1.0 spread the six bands evenly over rows 0 to 25, the arrow's
    // height.
    for (int i = 0; i < 6; ++i) fill.setColorAt(i / 5.0, bands[i]);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fill);
    painter.drawPath(arrow);
    return image;
}

// One 32x32 image, 8 bits per pixel with a 256-colour palette, AND mask, hot spot (0, 0).
Bytes ArrowCur(const QImage& image) {
    // Index 0 is black. It also serves every transparent pixel, whose AND-mask bit makes the
    // screen show through instead.
    std::vector<QRgb> palette{qRgb(0, 0, 0)};
    std::vector<std::uint8_t> indices;
    // Indices are collected bottom-up to match the DIB's row order. A row of 32 one-byte indices
    // already meets the four-byte row alignment.
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Pixels with alpha below 128 count as transparent.
            if (qAlpha(pixel) < 128) {
                indices.push_back(0);
                continue;
            }
            // Alpha is forced to 255 so that pixels differing only in partial alpha share one
            // palette entry.
            const QRgb colour = pixel | 0xFF000000;
            std::size_t index = 0;
            while (index < palette.size() && palette[index] != colour) ++index;
            if (index == palette.size()) palette.push_back(colour);
            indices.push_back(static_cast<std::uint8_t>(index));
        }
    }
    // More than 256 colours cannot be indexed in 8 bits. The empty result makes Write fail, and
    // main then reports it.
    if (palette.size() > 256) return {};
    // Unused entries are padded with black so that the palette is always 256 entries, as the fixed
    // resourceSize assumes.
    palette.resize(256, qRgb(0, 0, 0));

    Bytes mask;  // bottom-up rows of 32 bits; a set bit is transparent
    for (int y = image.height() - 1; y >= 0; --y) {
        std::uint32_t bits = 0;
        for (int x = 0; x < 32; ++x) {
            // Bit 31 stands for the leftmost column.
            if (qAlpha(image.pixel(x, y)) < 128) bits |= 0x80000000u >> x;
        }
        // Each row's 32 bits go out as four bytes, most significant first, which is the bit order
        // of a monochrome DIB row.
        for (int shift = 24; shift >= 0; shift -= 8) mask.push_back((bits >> shift) & 0xFF);
    }

    // The sizes add up to 2,216 bytes: 40 for the info header, 1,024 for the palette (256 * 4),
    // 1,024 for the pixels (32 * 32) and 128 for the mask (32 * 4). The 22 header bytes ahead of
    // them make 2,238.
    const std::uint32_t resourceSize = 40 + 4 * 256 + 32 * 32 + 32 * 4;
    Bytes out;
    // The directory header holds reserved 0, type 2 for a cursor, and one image.
    Put16(out, 0);
    Put16(out, 2);  // cursor
    Put16(out, 1);
    // This directory entry holds width 32, height 32, colour count 0 and a reserved byte. For
    // cursors the next two fields hold the hot spot.
    out.insert(out.end(), {32, 32, 0, 0});
    Put16(out, 0);  // hot spot x
    Put16(out, 0);  // hot spot y
    Put32(out, resourceSize);
    // The image data starts right after the 6-byte header and the one 16-byte entry.
    Put32(out, 22);
    // The height is doubled to 64 because a cursor image counts its pixel rows and its AND-mask
    // rows together. The size field covers the pixels plus the mask.
    PutInfoHeader(out, 32, 64, 8, 32 * 32 + 32 * 4, 0);
    // Each palette entry is blue, green, red and a reserved zero byte.
    for (QRgb colour : palette) {
        out.insert(out.end(), {std::uint8_t(qBlue(colour)), std::uint8_t(qGreen(colour)),
                               std::uint8_t(qRed(colour)), 0});
    }
    // The pixel indices come before the AND mask, and both are bottom-up.
    out.insert(out.end(), indices.begin(), indices.end());
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

// The application icon at `size` pixels, drawn on a 256-unit square: a blue tile with lines of
// text inside the corner marks of a selection.
QImage DrawIcon(int size) {
    // The image starts transparent so that the rounded tile's corners stay see-through.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn in 256 units: at size 16 one unit is 1/16 of a pixel, and at size
    // 256 it is one pixel.
    painter.scale(size / 256.0, size / 256.0);

    QLinearGradient tile(0, 16, 0, 240);
    tile.setColorAt(0, QColor(72, 146, 224));
    tile.setColorAt(1, QColor(20, 58, 134));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(12, 12, 232, 232), 48, 48);

    painter.setBrush(QColor(255, 255, 255));
    const double lineLengths[] = {124, 90, 110};
    for (int i = 0; i < 3; ++i) {
        // Draws three white bars, each 22 units tall, with tops at 82, 120 and 158. A radius of
        // 11, half their height, rounds their ends fully.
        painter.drawRoundedRect(QRectF(66, 82 + i * 38, lineLengths[i], 22), 11, 11);
    }

    // The square cap and miter join keep each 16-unit-wide corner mark sharp at its bend and its
    // ends.
    QPen marks(QColor(255, 196, 40), 16, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter.setPen(marks);
    painter.setBrush(Qt::NoBrush);
    const double left = 44, top = 58, right = 212, bottom = 198, arm = 34;
    // Each polyline is one corner of the box from (44, 58) to (212, 198), with arms 34 units long.
    painter.drawPolyline(QPolygonF({{left, top + arm}, {left, top}, {left + arm, top}}));
    painter.drawPolyline(QPolygonF({{right - arm, top}, {right, top}, {right, top + arm}}));
    painter.drawPolyline(QPolygonF({{left, bottom - arm}, {left, bottom}, {left + arm, bottom}}));
    painter.drawPolyline(
        QPolygonF({{right - arm, bottom}, {right, bottom}, {right, bottom - arm}}));
    return image;
}

bool WriteIcons(const QDir& out) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // `%1` fills both the width and the height, for example icons/hicolor/48x48/apps.
        const QString folder = QStringLiteral("icons/hicolor/%1x%1/apps").arg(size);
        // mkpath creates any missing parent folders and succeeds when the folder already exists.
        // The first failure ends the loop, and the remaining sizes are not written.
        if (!out.mkpath(folder) ||
            !DrawIcon(size).save(out.filePath(folder + QStringLiteral("/veltrace.png")))) {
            return false;
        }
    }
    return true;
}

bool Write(const QString& path, const Bytes& bytes) {
    QFile file(path);
    // An empty buffer fails before the file is opened, so a failed cursor creates no file. A short
    // write fails as well, and the QFile destructor closes the file.
    return !bytes.empty() && file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
               qint64(bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        // Exit status 2 marks a usage error, and 1 marks a failed write.
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    // Qt's GUI classes need a platform plugin. Offscreen needs no display, and a platform the
    // caller has already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object must exist before QPainter draws text, since fonts come through the
    // platform plugin.
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The && chain stops at the first failure, so the resources after it are not written.
    const bool ok =
        Write(out.filePath(QStringLiteral("panel.bmp")), PanelBmp(DrawPanel())) &&
        Write(out.filePath(QStringLiteral("overlay_arrow.cur")), ArrowCur(DrawArrow())) &&
        WriteIcons(out);
    if (!ok) std::fprintf(stderr, "could not write the resources into %s\n", argv[1]);
    return ok ? 0 : 1;
}
