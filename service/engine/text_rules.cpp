/*
 * Turns the characters read from one line into its UTF-8 text. ComposeLine drops the whole line
 * when its mean confidence is too low, then splits the characters into words with IsWordGap, using
 * the line's median letter gap from MedianGap. It drops doubtful words and puts one space before
 * each kept word. ChineseConventions then narrows full-width letters and squeezes spaces, picks
 * each punctuation mark's width from its nearest non-space neighbours, pairs bracket widths, and
 * removes spaces beside full-width punctuation. ToUtf8 encodes the result.
 */
#include "service/engine/text_rules.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vt::ocrd {
namespace {

// Half-width punctuation and its full-width form.
constexpr std::array<std::pair<char32_t, char32_t>, 8> kPunctuation = {{{U',', U'，'},
                                                                        {U';', U'；'},
                                                                        {U':', U'：'},
                                                                        {U'!', U'！'},
                                                                        {U'?', U'？'},
                                                                        {U'(', U'（'},
                                                                        {U')', U'）'},
                                                                        {U'.', U'。'}}};

bool IsAsciiAlnum(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// Full-width digits and letters, and the ideographic space, in their ASCII form.
char32_t NarrowForm(char32_t c) {
    if (c == U'\u3000') return U' ';
    bool alnum =
        (c >= U'０' && c <= U'９') || (c >= U'Ａ' && c <= U'Ｚ') || (c >= U'ａ' && c <= U'ｚ');
    // Full-width digits and letters sit exactly 0xFEE0 above their ASCII forms: '０' (FF10) becomes
    // '0' (30).
    return alnum ? c - 0xFEE0 : c;
}

// Each character is narrowed first, so an ideographic space is squeezed like any other space. A
// space is kept only after a non-space, which drops leading spaces and runs; the one trailing
// space that may remain is popped at the end: "  ab  " becomes "ab".
std::u32string NarrowAndSqueezeSpaces(const std::u32string& line) {
    std::u32string out;
    for (char32_t c : line) {
        c = NarrowForm(c);
        if (c == U' ' && (out.empty() || out.back() == U' ')) continue;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == U' ') out.pop_back();
    return out;
}

// The nearest character before (step -1) or after (step 1) position `i` that is not a space;
// 0 when there is none.
char32_t Neighbour(const std::u32string& text, std::size_t i, int step) {
    // The index is signed so that the leftward walk can stop at -1 instead of wrapping around.
    for (std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i) + step;
         k >= 0 && k < static_cast<std::ptrdiff_t>(text.size()); k += step) {
        if (text[static_cast<std::size_t>(k)] != U' ') return text[static_cast<std::size_t>(k)];
    }
    return 0;
}

// A half-width mark turns full width when the character before it is CJK, or when the one after is
// CJK and the one before is no ASCII letter or digit, so "a,中" keeps its comma. A full stop
// instead needs CJK before it and no ASCII letter or digit after it: in "本.2" it stays. A
// full-width mark turns half width only when neither neighbour is CJK and at least one exists, so
// a lone "，" stays. A missing neighbour is 0, which is neither CJK nor alphanumeric.
char32_t PunctuationForContext(char32_t c, char32_t before, char32_t after) {
    for (auto [half, full] : kPunctuation) {
        if (c == half) {
            bool chinese = IsCjk(before) || (IsCjk(after) && !IsAsciiAlnum(before));
            if (half == U'.') chinese = IsCjk(before) && !IsAsciiAlnum(after);
            return chinese ? full : c;
        }
        if (c == full) {
            bool latin = !IsCjk(before) && !IsCjk(after) && (before != 0 || after != 0);
            return latin ? half : c;
        }
    }
    return c;
}

// Full-width and CJK punctuation: the glyph is a full square with the mark in one corner.
bool IsCjkPunctuation(char32_t c) {
    return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF0F) ||
           (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
           (c >= 0xFF5B && c <= 0xFF65) || (c >= 0xFE30 && c <= 0xFE4F);
}

// The median gap between the characters of a piece.
double MedianGap(const std::vector<ReadCharacter>& characters) {
    std::vector<double> gaps;
    for (std::size_t i = 1; i < characters.size(); ++i) {
        // Gaps at a piece start are left out: they are the wide gaps between detector pieces, not
        // letter spacing.
        if (!characters[i].startsPiece) gaps.push_back(characters[i].gapBefore);
    }
    // 0 for a single character, or when every later character starts a piece; IsWordGap's median
    // term then falls back to kWordGap.
    if (gaps.empty()) return 0;
    // This gives the upper median: for gaps 0.1, 0.3, 0.2 and 0.5 it is 0.3.
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    return gaps[gaps.size() / 2];
}

bool IsWordGap(const ReadCharacter& before, const ReadCharacter& after, double medianGap) {
    if (after.startsPiece) return true;
    // Adding the two bools counts how many of the pair are CJK.
    int chinese = IsCjk(before.code) + IsCjk(after.code);
    if (chinese == 2) return after.gapBefore >= kChineseWordGap;
    if (chinese == 1) return after.gapBefore >= kWordGap;
    // For two Latin characters: with a median gap of 0.1 and ink 12 px high, the threshold is
    // max(0.16, 0.35) = 0.35. A gap of 0.35 spans 4.2 px (at least 2.5) and splits; a gap of 0.3
    // does not.
    return (after.spaceRead && after.gapBefore >= kReadSpaceGap) ||
           (after.gapBefore >= std::max(kWordGap, kWordGapOverLetterGap * medianGap) &&
            after.gapBefore * after.inkHeight >= kMinUnreadWordGapPixels);
}

float MeanConfidence(const std::vector<ReadCharacter>& characters, std::size_t begin,
                     std::size_t end) {
    float sum = 0;
    for (std::size_t i = begin; i < end; ++i) sum += characters[i].confidence;
    // An empty range gives 0 instead of dividing by zero.
    return end > begin ? sum / static_cast<float>(end - begin) : 0;
}

}  // namespace

bool IsCjk(char32_t c) {
    // Scripts written without spaces between words: Han, kana and their punctuation and
    // full-width forms. Hangul is left out: Korean puts spaces between words.
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x312F) ||
           (c >= 0x3190 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3134F);
}

namespace {

// A pair of round brackets whose halves came out in different widths ("否（N)": the opening one
// after a Chinese character, the closing one after a letter) takes the width of what it holds:
// full width around Chinese text, ASCII around the rest.
void MatchBracketWidths(std::u32string& text) {
    // Opening positions are kept on a stack, so nested pairs match innermost first. A closing
    // bracket with no opener and an opener that is never closed are both left as they are.
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'(' || text[i] == U'（') {
            open.push_back(i);
        } else if ((text[i] == U')' || text[i] == U'）') && !open.empty()) {
            std::size_t first = open.back();
            open.pop_back();
            // Pairs whose halves already have the same width are kept.
            if ((text[first] == U'(') == (text[i] == U')')) continue;
            // Any CJK character strictly between the pair makes both halves full width; full-width
            // punctuation counts as CJK here.
            bool chinese = std::any_of(text.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                                       text.begin() + static_cast<std::ptrdiff_t>(i), IsCjk);
            text[first] = chinese ? U'（' : U'(';
            text[i] = chinese ? U'）' : U')';
        }
    }
}

}  // namespace

// The order matters. Spaces are squeezed first, so Neighbour sees single spaces and none at the
// ends. Widths are chosen before brackets are paired. Spaces are dropped last, once each mark's
// final width is known.
std::u32string ChineseConventions(const std::u32string& line) {
    std::u32string text = NarrowAndSqueezeSpaces(line);
    std::u32string punctuated = text;
    // Neighbours are read from the unchanged text, so converting one mark does not sway the
    // decision for the next.
    for (std::size_t i = 0; i < text.size(); ++i) {
        punctuated[i] =
            PunctuationForContext(text[i], Neighbour(text, i, -1), Neighbour(text, i, 1));
    }
    MatchBracketWidths(punctuated);
    std::u32string out;
    for (std::size_t i = 0; i < punctuated.size(); ++i) {
        // Only inner positions are tested, because the ends hold no spaces after squeezing. For
        // example, "中 ， 文" becomes "中，文".
        bool nextToPunctuation =
            i > 0 && i + 1 < punctuated.size() &&
            (IsCjkPunctuation(punctuated[i - 1]) || IsCjkPunctuation(punctuated[i + 1]));
        if (punctuated[i] == U' ' && nextToPunctuation) continue;
        out.push_back(punctuated[i]);
    }
    return out;
}

// Empty when there are no characters or the whole line's mean confidence is below
// kMinLineConfidence.
std::string ComposeLine(const std::vector<ReadCharacter>& characters) {
    if (characters.empty() ||
        MeanConfidence(characters, 0, characters.size()) < kMinLineConfidence) {
        return {};
    }
    double medianGap = MedianGap(characters);
    std::u32string line;
    // begin jumps to the previous word's end and end starts one past it, so each word holds at
    // least one character. end then grows until a word gap lies before characters[end].
    for (std::size_t begin = 0, end = 1; begin < characters.size(); begin = end++) {
        while (end < characters.size() &&
               !IsWordGap(characters[end - 1], characters[end], medianGap)) {
            ++end;
        }
        // A dropped word adds no space, so its neighbours end up joined by a single space.
        if (MeanConfidence(characters, begin, end) < kMinWordConfidence) continue;
        // The first kept word also gets a leading space; NarrowAndSqueezeSpaces trims it. When
        // every word is dropped, the line stays empty and the result is "".
        line.push_back(U' ');
        for (std::size_t i = begin; i < end; ++i) line.push_back(characters[i].code);
    }
    return ToUtf8(ChineseConventions(line));
}

// Each code point gets the shortest UTF-8 form for its range: one byte below 0x80, two below
// 0x800, three below 0x10000, four above. For example, '，' (FF0C) becomes EF BC 8C.
std::string ToUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace vt::ocrd
