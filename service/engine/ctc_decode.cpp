/*
 * Turns a recognizer's per-frame class probabilities into symbols. Each frame's most probable
 * class is taken, a run of equal non-blank classes is merged into one symbol that keeps its frame
 * span and peak probability, and blanks are dropped.
 */
#include "service/engine/ctc_decode.h"

#include <algorithm>

namespace vt::ocrd {

std::vector<CtcSymbol> DecodeCtc(const float* probabilities, int frames, int classes) {
    std::vector<CtcSymbol> symbols;
    int previous = 0;
    for (int frame = 0; frame < frames; ++frame) {
        const float* row = probabilities + static_cast<std::ptrdiff_t>(frame) * classes;
        int best = static_cast<int>(std::max_element(row, row + classes) - row);
        // Example: best classes 0, 3, 3, 0, 3, 5 give the symbols 3 (frames 1 to 2), 3 (frame 4)
        // and 5 (frame 5). A blank between repeats keeps them apart, and `previous` starts at the
        // blank, so frame 0 can only open a symbol.
        if (best != 0 && best == previous) {
            symbols.back().lastFrame = frame;
            symbols.back().confidence = std::max(symbols.back().confidence, row[best]);
        } else if (best != 0) {
            symbols.push_back({best, frame, frame, row[best]});
        }
        previous = best;
    }
    return symbols;
}

}  // namespace vt::ocrd
