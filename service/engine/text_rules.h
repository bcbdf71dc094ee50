#pragma once
// The rules that turn the characters read from one line into its text: doubtful words and lines
// left out, one space between words, none between Chinese characters, punctuation in the width
// of its context.

#include <string>
#include <vector>

namespace vt::ocrd {

struct ReadCharacter {
    char32_t code = 0;
    float confidence = 0;    // 0..1
    double gapBefore = 0;    // the empty space before it on the screen, in heights of the ink
    int inkHeight = 0;       // of its piece, in pixels
    bool spaceRead = false;  // the recognizer read a space before it
    // The first of a piece the detector found apart from the one before (further apart than
    // any letters of one word): a word starts here.
    bool startsPiece = false;
};

// Where words end, from the gap before a character (in ink heights):
// - between a Chinese character and a Latin one (letter, digit, sign) from this gap on;
inline constexpr double kWordGap = 0.16;
// - between two Chinese characters only from this wider one: their glyphs carry space of their
//   own;
inline constexpr double kChineseWordGap = 0.45;
// - between two Latin ones where the recognizer read a space and the gap is at least this (its
//   spaces inside words have no gap)...
inline constexpr double kReadSpaceGap = 0.1;
// ... or the gap is at least kWordGap and this many times the line's median gap, as monospaced
// fonts leave wide gaps around narrow letters, and wider than two pixels: in small text (11 to
// 14 px) letters whose gap rounds to two whole pixels are a good share of the height apart
// ("sett ings").
inline constexpr double kWordGapOverLetterGap = 3.5;
inline constexpr double kMinUnreadWordGapPixels = 2.5;

// Words (characters between word gaps) whose mean confidence is lower than this are left out:
// a word cut by the picture's edge or drawn over by something else reads as garbage.
inline constexpr float kMinWordConfidence = 0.6f;
// A line whose mean confidence is lower than this is left out as a whole.
inline constexpr float kMinLineConfidence = 0.8f;

// The text of one line (UTF-8): split into words at the gaps, doubtful words and lines dropped
// (empty text when nothing is left), the words joined with one space, then ChineseConventions.
std::string ComposeLine(const std::vector<ReadCharacter>& characters);

// Chinese text conventions on a line: ASCII , ; : ! ? ( ) . next to Chinese text become their
// full-width forms (a full stop only where no digit or Latin letter follows); full-width
// punctuation between Latin words or digits becomes ASCII; full-width letters and digits become
// ASCII; no space next to full-width punctuation, which carries its own. Spaces are trimmed at
// both ends and runs of spaces become one.
std::u32string ChineseConventions(const std::u32string& line);

// True for Han characters, kana and CJK punctuation and full-width forms.
bool IsCjk(char32_t c);

std::string ToUtf8(const std::u32string& text);

}  // namespace vt::ocrd
