#pragma once
// Text regions grouped into lines, and the lines put in reading order.

#include <vector>

#include "service/engine/box.h"

namespace vt::ocrd {

// Regions overlapping vertically by this share of the lower one's height are on one row.
inline constexpr double kMinRowOverlap = 0.5;
// Regions side by side on one row further apart than this many line heights belong to different
// lines (columns, a sidebar beside a page).
inline constexpr double kMaxWordGap = 3.0;
// Regions of one line closer than this many line heights are read as one piece.
inline constexpr double kMaxPieceGap = 0.6;
// A vertical gutter at least this many line heights wide separates columns.
inline constexpr double kMinGutter = 1.0;
// Lines whose centres lie closer than this share of the smaller one's height stand on one row.
inline constexpr double kRowAlignment = 0.25;
// Columns whose lines are mostly no wider than this many line heights, and stand on the rows of
// another column's lines, are the cells of rows (a form, a menu, a table): each row is one line.
inline constexpr double kMaxCellWidth = 15.0;

struct TextLine {
    std::vector<Box> pieces;  // left to right; read one by one, joined with a space
    Box bounds;
};

// Groups regions side by side into lines and puts the lines in reading order: columns separated
// by a gutter one after the other from left to right, each from top to bottom; the cells of rows
// (short lines of several columns on the same rows) row by row.
std::vector<TextLine> GroupIntoLines(std::vector<Box> regions);

}  // namespace vt::ocrd
