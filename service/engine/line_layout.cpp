/*
 * Turns detected text regions into lines in reading order. Rows gathers regions, left to right,
 * into rows, and ToLine merges a row's close regions into pieces. AppendInReadingOrder then orders
 * the lines recursively: it splits them at column gutters, joins form-like columns into single
 * rows, or cuts off the top band at the first horizontal gap.
 */
#include "service/engine/line_layout.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace vt::ocrd {
namespace {

// The regions of one row, left to right.
struct Row {
    // Left to right, because regions arrive sorted by their left edges.
    std::vector<Box> regions;
    Box bounds;
};

// A region continues a row when it overlaps the row's last region vertically by at least half the
// shorter height and starts within three times the taller height to its right. A horizontal
// overlap gives a negative gap, which passes. Example: a last region spanning 0..20 and a region
// spanning 8..28 overlap by 12, which is at least 10.
bool Continues(const Row& row, const Box& region) {
    const Box& last = row.regions.back();
    int overlap = std::min(last.bottom, region.bottom) - std::max(last.top, region.top);
    int height = std::max(last.Height(), region.Height());
    return overlap >= kMinRowOverlap * std::min(last.Height(), region.Height()) &&
           region.left - last.right <= kMaxWordGap * height;
}

std::vector<Row> Rows(std::vector<Box> regions) {
    std::sort(regions.begin(), regions.end(),
              [](const Box& a, const Box& b) { return a.left < b.left; });
    std::vector<Row> rows;
    for (const Box& region : regions) {
        Row* best = nullptr;
        for (Row& row : rows) {
            if (!Continues(row, region)) continue;
            // Among the rows the region may continue, the one whose last centre is nearest
            // vertically wins; on a tie the earlier row keeps it.
            if (!best || std::abs(row.regions.back().CentreY() - region.CentreY()) <
                             std::abs(best->regions.back().CentreY() - region.CentreY())) {
                best = &row;
            }
        }
        if (best) {
            best->regions.push_back(region);
            best->bounds = best->bounds.United(region);
        } else {
            rows.push_back({{region}, region});
        }
    }
    return rows;
}

TextLine ToLine(const Row& row) {
    TextLine line{{}, row.bounds};
    for (const Box& region : row.regions) {
        if (!line.pieces.empty()) {
            Box& last = line.pieces.back();
            int height = std::max(last.Height(), region.Height());
            // At height 20, gaps of up to 12 merge into one piece, and so do overlaps.
            if (region.left - last.right <= kMaxPieceGap * height) {
                last = last.United(region);
                continue;
            }
        }
        line.pieces.push_back(region);
    }
    return line;
}

// Returns the upper median for an even count. The vector must not be empty, and callers pass two
// or more lines or a non-empty column.
int MedianHeight(const std::vector<TextLine>& lines) {
    std::vector<int> heights;
    for (const TextLine& line : lines) heights.push_back(line.bounds.Height());
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

Box BoundsOf(const std::vector<TextLine>& lines) {
    // Starting from the first line's bounds keeps a default Box out of the union, so the vector
    // needs at least one line.
    Box bounds = lines.front().bounds;
    for (const TextLine& line : lines) bounds = bounds.United(line.bounds);
    return bounds;
}

// Splits `lines` at every vertical gutter at least `minWidth` wide between groups that stand
// side by side (an indented block above a line further left is no column), left to right; one
// group when there is none.
std::vector<std::vector<TextLine>> Columns(std::vector<TextLine> lines, double minWidth) {
    std::sort(lines.begin(), lines.end(),
              [](const TextLine& a, const TextLine& b) { return a.bounds.left < b.bounds.left; });
    std::vector<std::vector<TextLine>> columns(1);
    // `right` is the furthest right edge so far, so a gutter has to clear every earlier line, not
    // just the previous one.
    int right = lines.front().bounds.right;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Example with minWidth 20: earlier lines reach x = 300 and the next line starts at 330,
        // leaving a 30-wide gutter. A new column opens only if the current column and the
        // remaining lines share some vertical range.
        if (!columns.back().empty() && lines[i].bounds.left - right >= minWidth) {
            Box left = BoundsOf(columns.back());
            std::vector<TextLine> rest(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end());
            Box others = BoundsOf(rest);
            if (left.top < others.bottom && others.top < left.bottom) columns.emplace_back();
        }
        right = std::max(right, lines[i].bounds.right);
        // A new column is opened only just before a line is added to it, so no column is empty.
        columns.back().push_back(lines[i]);
    }
    return columns;
}

bool OnOneRow(const TextLine& a, const TextLine& b) {
    // Example: heights 20 and 24 allow centres less than 5 apart.
    return std::abs(a.bounds.CentreY() - b.bounds.CentreY()) <
           kRowAlignment * std::min(a.bounds.Height(), b.bounds.Height());
}

// Whether `columns` are the cells of rows (a form's labels and values, a menu's items and
// shortcuts, a table) rather than columns of running text: the lines of every column are short,
// and most lines stand on one row with a line of another column.
bool CellsOfRows(const std::vector<std::vector<TextLine>>& columns) {
    std::size_t lines = 0, aligned = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        std::vector<int> widths;
        for (const TextLine& line : columns[c]) widths.push_back(line.bounds.Width());
        std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
        // Compares each column's upper-median width against 15 line heights. At height 20, a
        // median over 300 means running text.
        if (widths[widths.size() / 2] > kMaxCellWidth * MedianHeight(columns[c])) return false;
        for (const TextLine& line : columns[c]) {
            ++lines;
            bool partner = false;
            for (std::size_t other = 0; other < columns.size() && !partner; ++other) {
                if (other == c) continue;
                for (const TextLine& candidate : columns[other])
                    partner = partner || OnOneRow(line, candidate);
            }
            aligned += partner;
        }
    }
    // Two thirds of the lines need a partner: 6 aligned lines out of 9 gives 18 >= 18.
    return aligned * 3 >= lines * 2;
}

// The lines standing on one row joined into one, their pieces left to right.
std::vector<TextLine> JoinedRows(std::vector<TextLine> lines) {
    std::sort(lines.begin(), lines.end(),
              [](const TextLine& a, const TextLine& b) { return a.bounds.left < b.bounds.left; });
    std::vector<TextLine> rows;
    for (TextLine& line : lines) {
        // The first row whose accumulated bounds align takes the line. Lines come left to right,
        // so the pieces stay in that order, and the grown bounds shift the row centre for later
        // lines.
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const TextLine& r) { return OnOneRow(r, line); });
        if (row == rows.end()) {
            rows.push_back(std::move(line));
            continue;
        }
        row->pieces.insert(row->pieces.end(), line.pieces.begin(), line.pieces.end());
        row->bounds = row->bounds.United(line.bounds);
    }
    return rows;
}

void AppendInReadingOrder(std::vector<TextLine> lines, std::vector<TextLine>& out,
                          bool rowsJoined = false) {
    if (lines.size() <= 1) {
        for (auto& line : lines) out.push_back(std::move(line));
        return;
    }
    auto columns = Columns(lines, kMinGutter * MedianHeight(lines));
    // rowsJoined prevents a second join. Joined rows can still split into columns, and joining
    // them again would give the same lines and recurse without end.
    if (columns.size() > 1 && !rowsJoined && CellsOfRows(columns)) {
        AppendInReadingOrder(JoinedRows(std::move(lines)), out, true);
        return;
    }
    if (columns.size() > 1) {
        for (auto& column : columns) AppendInReadingOrder(std::move(column), out, rowsJoined);
        return;
    }
    // No gutter: the top band (the lines down to the first horizontal gap) comes first.
    std::sort(lines.begin(), lines.end(),
              [](const TextLine& a, const TextLine& b) { return a.bounds.top < b.bounds.top; });
    std::size_t bandEnd = 1;
    // The band grows while the next line starts above the lowest bottom so far.
    for (int bottom = lines.front().bounds.bottom;
         bandEnd < lines.size() && lines[bandEnd].bounds.top < bottom; ++bandEnd) {
        bottom = std::max(bottom, lines[bandEnd].bounds.bottom);
    }
    // No horizontal gap was found. stable_sort keeps the top order for lines with equal centres.
    if (bandEnd == lines.size()) {  // lines that overlap each other: from the top down
        std::stable_sort(lines.begin(), lines.end(), [](const TextLine& a, const TextLine& b) {
            return a.bounds.CentreY() < b.bounds.CentreY();
        });
        for (auto& line : lines) out.push_back(std::move(line));
        return;
    }
    // Both parts hold at least one line fewer than `lines`, so the recursion shrinks.
    std::vector<TextLine> rest(std::make_move_iterator(lines.begin() + bandEnd),
                               std::make_move_iterator(lines.end()));
    lines.resize(bandEnd);
    AppendInReadingOrder(std::move(lines), out, rowsJoined);
    AppendInReadingOrder(std::move(rest), out, rowsJoined);
}

}  // namespace

std::vector<TextLine> GroupIntoLines(std::vector<Box> regions) {
    std::vector<TextLine> lines;
    for (const Row& row : Rows(std::move(regions))) lines.push_back(ToLine(row));
    std::vector<TextLine> ordered;
    // Empty input skips the ordering, which reads front() of its lines.
    if (!lines.empty()) AppendInReadingOrder(std::move(lines), ordered);
    return ordered;
}

}  // namespace vt::ocrd
