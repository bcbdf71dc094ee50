/*
 * Captures the pointer image for a frozen capture and paints it onto the desktop picture.
 * TakeCursorSnapshot uses the X server's current cursor when it can, and otherwise draws a
 * fallback arrow. Both give a snapshot whose pixels are packed row by row as width times height
 * premultiplied ARGB values, which DrawCursorSnapshot checks before wrapping them as an image.
 */
#include "capture/frozen_screen.h"

#include <QPainter>
#include <QPainterPath>

#include "capture/cursor_x11.h"

namespace vt {

namespace {

// A plain black-outlined white arrow with its hot spot at its tip, (0, 0).
CursorSnapshot StandardArrowAt(QPoint position) {
    QImage image(12, 19, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    // The vertices sit at half-pixel positions, so the one-pixel stroke falls on pixel centres and
    // the outline stays sharp under antialiasing.
    arrow.addPolygon(QPolygonF({{0.5, 0.5},
                                {0.5, 16},
                                {4.5, 12.5},
                                {7.5, 18},
                                {9.5, 17},
                                {7, 11.5},
                                {11.5, 11.5},
                                {0.5, 0.5}}));
    painter.fillPath(arrow, Qt::white);
    painter.strokePath(arrow, QPen(Qt::black, 1));
    painter.end();

    CursorSnapshot snapshot;
    snapshot.position = {position.x(), position.y()};
    snapshot.size = {image.width(), image.height()};
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        snapshot.pixels.insert(snapshot.pixels.end(), row, row + image.width());
    }
    return snapshot;
}

}  // namespace

CursorSnapshot TakeCursorSnapshot(QPoint pointer) {
    if (auto snapshot = X11CursorSnapshot()) return *snapshot;
    return StandardArrowAt(pointer);
}

void DrawCursorSnapshot(QImage& desktop, QPoint origin, const CursorSnapshot& snapshot) {
    const int width = snapshot.size.width, height = snapshot.size.height;
    // If the size did not match, the wrapping image would read past the vector's end, so such a
    // snapshot draws nothing.
    if (width <= 0 || height <= 0 || snapshot.pixels.size() != std::size_t(width) * height) {
        return;
    }
    const QImage pointer(reinterpret_cast<const uchar*>(snapshot.pixels.data()), width, height,
                         width * 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&desktop);
    // Example: position (100, 50), hot spot (0, 0) and origin (-1920, 0) draw the image at (2020,
    // 50) of `desktop`.
    painter.drawImage(snapshot.position.x - snapshot.hotSpot.x - origin.x(),
                      snapshot.position.y - snapshot.hotSpot.y - origin.y(), pointer);
}

}  // namespace vt
