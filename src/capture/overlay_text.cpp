/*
 * Draws the overlay's text in one font, either as single lines shrunk until they fit a width or as
 * panel texts wrapped into boxes of 12-pixel lines.
 */
#include "capture/overlay_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace vt {

namespace {

// The baseline stands at 10/12 of a cell, where the ideographs' ink sits in the middle of it.
int Baseline(int cellHeight) {
    // Example: a 12-pixel cell gives a baseline of 10, and an 18-pixel cell gives 15.
    return cellHeight * 10 / kTextLineHeight;
}

}  // namespace

QFont OverlayFont(int pixels) {
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixels);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QRect DrawFittedLine(QPainter& painter, QPoint cell, int cellHeight, int fontPixels, int maxWidth,
                     const QString& text) {
    QFont font = OverlayFont(fontPixels);
    // Shrinks the font one pixel at a time and stops at 1 pixel, even if the text is still too
    // wide.
    while (font.pixelSize() > 1 && QFontMetrics(font).horizontalAdvance(text) > maxWidth) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    painter.setFont(font);
    const QPoint baseline(cell.x(), cell.y() + Baseline(cellHeight));
    painter.drawText(baseline, text);
    // The rectangle is grown by one pixel on each side to cover antialiased edges.
    return QFontMetrics(font).boundingRect(text).translated(baseline).adjusted(-1, -1, 1, 1);
}

void DrawWrappedText(QPainter& painter, const PixelBox& box, const QString& text) {
    const int width = box.right - box.left;
    // This is integer division, so a 24-pixel box holds 2 lines and a 30-pixel box still holds 2.
    const int lines = (box.bottom - box.top) / kTextLineHeight;
    if (width <= 0 || lines <= 0) return;

    QTextLayout layout(text, OverlayFont(kPanelFontPixels));
    QTextOption option;
    // Breaking anywhere lets text without spaces, such as Chinese, wrap.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        // An invalid line means the text is used up. Lines beyond `lines` are never laid out,
        // which is how text that does not fit is left out.
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition(
            QPointF(0, i * kTextLineHeight + Baseline(kTextLineHeight) - line.ascent()));
    }
    layout.endLayout();

    painter.save();
    painter.setClipRect(QRect(box.left, box.top, width, box.bottom - box.top));
    layout.draw(&painter, QPointF(box.left, box.top));
    painter.restore();
}

}  // namespace vt
