#pragma once
// Letters whose small and capital forms differ only in size ("c" and "C", "x" and "X"; "o" and
// the digit "0") are often read in the wrong form in small text: the glyph's height in the
// picture, against the line's lower-case and capital letters, tells which it is.

#include <vector>

#include "service/engine/line_recognizer.h"
#include "service/engine/word_gaps.h"

namespace vt::ocrd {

// Sets the form of each such letter in `symbols` (read from the crop `ink` was taken of, left
// to right) by whether its top lies nearer the top of the line's lower-case letters or of its
// capitals; unchanged where the line lacks either or they lie too close to tell.
void SetLetterCase(const InkProfile& ink, std::vector<LineSymbol>& symbols);

}  // namespace vt::ocrd
