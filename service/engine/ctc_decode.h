#pragma once
// Greedy decoding of a CTC recognizer's output: the best class of every frame, repeats
// collapsed, blanks dropped.

#include <vector>

namespace vt::ocrd {

struct CtcSymbol {
    int classIndex = 0;  // 1.. (0 is the blank)
    int firstFrame = 0;  // the frames the symbol was read from
    int lastFrame = 0;
    float confidence = 0;  // the highest probability among those frames
};

// `probabilities` holds `frames` rows of `classes` values each; class 0 is the blank.
std::vector<CtcSymbol> DecodeCtc(const float* probabilities, int frames, int classes);

}  // namespace vt::ocrd
