#pragma once
// Text output of the overlay and the tips panel: lines placed by the top-left corner of their
// cell, word-wrapped texts clipped to their box, all in Noto Sans CJK SC.

#include <QFont>
#include <QRect>
#include <QString>

#include "capture/overlay_content.h"

class QPainter;

namespace vt {

// Text sizes on an unscaled screen. Lines stand 12 pixels apart; these sizes leave a clear gap
// between two wrapped lines and keep the info box's numbers inside its outline.
inline constexpr int kPanelFontPixels = 10;
inline constexpr int kInfoFontPixels = 10;

// Noto Sans CJK SC, which shows Chinese and Latin text, `pixels` high.
QFont OverlayFont(int pixels);

// Draws one line in a cell `cellHeight` high whose top-left corner is (left, top), at
// `fontPixels` or, when the line would be wider than `maxWidth`, at the largest size that fits.
// Returns the pixels it may touch.
QRect DrawFittedLine(QPainter& painter, QPoint cell, int cellHeight, int fontPixels, int maxWidth,
                     const QString& text);

// Draws `text` word-wrapped inside `box` in the panel's font, 12 pixels per line, leaving out
// lines that do not fit whole, and nothing outside the box.
void DrawWrappedText(QPainter& painter, const PixelBox& box, const QString& text);

}  // namespace vt
