/*
 * Keeps two desktop-sized RGB32 images, the frozen desktop and the picture that is shown, plus the
 * region where they differ. Compose copies that region back from the desktop, then fills the
 * frame, the handles and the info-box outline and draws the info text. It records what it touched
 * as the new difference and returns the old and new regions together, so both get repainted.
 * ShowPlainScreen does only the copying back.
 */
#include "capture/overlay_canvas.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

#include "capture/overlay_text.h"

namespace vt {

namespace {

QColor ToQColor(Colour colour) {
    return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

QRect Inclusive(const Rect& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

// An outline `width` pixels thick on the outermost columns and rows of `r`.
QRegion Outline(const QRect& r, int width) {
    QRegion region;
    region += QRect(r.left(), r.top(), r.width(), width);
    region += QRect(r.left(), r.bottom() - width + 1, r.width(), width);
    region += QRect(r.left(), r.top(), width, r.height());
    region += QRect(r.right() - width + 1, r.top(), width, r.height());
    // Intersecting with r keeps the strips inside the rectangle when `width` exceeds half its
    // size. For r covering rows 0..9 and width 1, the bottom strip is row 9.
    return region & r;
}

// Plain row copies and fills: far cheaper than QPainter for the thin strips of a frame.
void CopyPixels(QImage& to, const QImage& from, const QRegion& region) {
    // Clipping to the image keeps the row copies in bounds; 4 bytes per pixel matches the RGB32
    // layout of both images.
    for (const QRect& r : region& to.rect()) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            std::memcpy(to.scanLine(y) + 4 * r.left(), from.constScanLine(y) + 4 * r.left(),
                        4 * std::size_t(r.width()));
        }
    }
}

void Fill(QImage& image, const QRegion& region, Colour colour) {
    const QRgb pixel = qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour));
    for (const QRect& r : region& image.rect()) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)) + r.left(), r.width(), pixel);
        }
    }
}

// The regions below are in desktop pixels; `origin` is the picture's top-left in them.
QRegion PaintFrame(QImage& image, QPoint origin, const OverlayPicture& overlay) {
    QRegion region = Outline(Inclusive(overlay.frame), overlay.frameWidth);
    for (const Rect& handle : overlay.handles) region += Inclusive(handle);
    Fill(image, region.translated(-origin), overlay.frameColour);
    return region;
}

QRegion PaintInfoBox(QImage& image, QPoint origin, const OverlayPicture& overlay) {
    const InfoBox& box = *overlay.infoBox;
    // PixelBox's right and bottom are exclusive, so QRect's inclusive corner is one less.
    const QRect outline(QPoint(box.outline.left, box.outline.top),
                        QPoint(box.outline.right - 1, box.outline.bottom - 1));
    // The text keeps a gap as wide as the outline before it.
    const int textWidth = box.outline.right - 2 * box.outlineWidth - box.origin.x;
    QPainter painter(&image);
    painter.translate(-origin);
    painter.setPen(ToQColor(overlay.infoTextColour));
    QRect touched;
    for (int i = 0; i < int(box.lines.size()); ++i) {
        const QPoint cell(box.origin.x, box.origin.y + box.lineHeight * i);
        touched |= DrawFittedLine(painter, cell, box.lineHeight, Scaled(kInfoFontPixels, box.scale),
                                  textWidth, QString::fromStdString(box.lines[i]));
    }
    painter.end();
    const QRegion outlineRegion = Outline(outline, box.outlineWidth);
    // The outline is filled after the text, so it stays on top wherever the two meet.
    Fill(image, outlineRegion.translated(-origin), overlay.infoFrameColour);
    // Both parts are in desktop pixels, because the painter's translation makes DrawFittedLine's
    // rectangles desktop-based.
    return outlineRegion + touched;
}

}  // namespace

OverlayCanvas::OverlayCanvas(const QImage& desktop, QPoint origin)
    : screen_(desktop.convertToFormat(QImage::Format_RGB32)), picture_(screen_), origin_(origin) {}

QRegion OverlayCanvas::Compose(const OverlayPicture& overlay) {
    const QRegion changed = ShowPlainScreen();
    QRegion drawn = PaintFrame(picture_, origin_, overlay);
    if (overlay.infoBox) drawn += PaintInfoBox(picture_, origin_, overlay);
    // drawn_ is kept in picture pixels and clipped to the picture, so the next restore copies only
    // pixels that exist.
    drawn_ = drawn.translated(-origin_) & picture_.rect();
    return changed + drawn_.translated(origin_);
}

QRegion OverlayCanvas::ShowPlainScreen() {
    const QRegion restored = drawn_;
    CopyPixels(picture_, screen_, restored);
    drawn_ = QRegion();
    return restored.translated(origin_);
}

}  // namespace vt
