#pragma once
// The pixels of a picture that a compositor enlarged to twice its width and height, recovered:
// a desktop screenshot holds an output of 100% beside one of 200% only so enlarged.

#include <QImage>

namespace vt {

// `enlarged` (RGB32, even width and height) brought back to half its size: exactly when each
// pixel was copied into a square of four; within one level per channel when it was enlarged
// bilinearly with pixel centres kept in place (sway's screenshots), undoing the blend; otherwise
// scaled down smoothly.
QImage ShrinkEnlargedTwice(const QImage& enlarged);

}  // namespace vt
