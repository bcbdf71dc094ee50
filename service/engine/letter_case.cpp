#include "service/engine/letter_case.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace vt::ocrd {
namespace {

// Small letters without ascenders whose capitals look different: their tops give the line's
// x-height.
constexpr std::u32string_view kShortLetters = U"aemnru";
// Capitals with no small form of the same shape, digits, and small letters with ascenders:
// their tops give the capitals' height.
constexpr std::u32string_view kTallSymbols = U"ABDEFGHKLMNPRTUY123456789bdhkl";
// The small and capital forms that differ only in size, at the same positions.
constexpr std::u32string_view kSmall = U"coszxvw";
constexpr std::u32string_view kCapital = U"COSZXVW";
// Those with their tops at the sides, none in the middle.
constexpr std::u32string_view kSideTops = U"xvwXVW";
// The capitals must stand this many pixels above the small letters to tell them apart.
constexpr int kLeastDifference = 2;

bool IsIn(std::u32string_view set, char32_t code) {
    return set.find(code) != std::u32string_view::npos;
}

// The highest ink in the middle of the symbol's share of the columns (halfway to its
// neighbours' centres): its middle half, so that no neighbour's ink counts, or 80% for a glyph
// with its tops at the sides. Nothing when that holds no ink.
std::optional<int> TopOf(const InkProfile& ink, const std::vector<LineSymbol>& symbols,
                         std::size_t i) {
    std::optional<double> reach;
    if (i > 0) reach = symbols[i].centre - symbols[i - 1].centre;
    if (i + 1 < symbols.size())
        reach = std::min(reach.value_or(1e9), symbols[i + 1].centre - symbols[i].centre);
    if (!reach) return std::nullopt;
    double share = IsIn(kSideTops, symbols[i].code) ? 0.4 : 0.25;
    int half = std::max(1, static_cast<int>(*reach * share));
    int centre = static_cast<int>(symbols[i].centre);
    int columns = static_cast<int>(ink.tops.size());
    std::optional<int> top;
    for (int x = std::max(0, centre - half); x <= std::min(columns - 1, centre + half); ++x) {
        int y = ink.tops[static_cast<std::size_t>(x)];
        if (y >= 0 && (!top || y < *top)) top = y;
    }
    return top;
}

std::optional<double> Median(std::vector<int> values) {
    if (values.empty()) return std::nullopt;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

}  // namespace

void SetLetterCase(const InkProfile& ink, std::vector<LineSymbol>& symbols) {
    std::vector<std::optional<int>> tops;
    std::vector<int> shortTops, tallTops;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        tops.push_back(TopOf(ink, symbols, i));
        if (!tops.back()) continue;
        if (IsIn(kShortLetters, symbols[i].code)) shortTops.push_back(*tops.back());
        if (IsIn(kTallSymbols, symbols[i].code)) tallTops.push_back(*tops.back());
    }
    auto shortTop = Median(shortTops), tallTop = Median(tallTops);
    if (!shortTop || !tallTop || *shortTop - *tallTop < kLeastDifference) return;
    double middle = (*shortTop + *tallTop) / 2;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (!tops[i]) continue;
        char32_t& code = symbols[i].code;
        bool small = *tops[i] > middle;
        if (auto at = kSmall.find(code); at != std::u32string_view::npos && !small)
            code = kCapital[at];
        else if (auto at = kCapital.find(code); at != std::u32string_view::npos && small)
            code = kSmall[at];
        else if (code == U'0' && small)
            code = U'o';
    }
}

}  // namespace vt::ocrd
