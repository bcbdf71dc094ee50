#pragma once
// The pointer in the frozen desktop of a capture.

#include <QImage>
#include <QPoint>

#include "capture/capture_state.h"

namespace vt {

// The pointer's image now, with its hot spot at `pointer` (desktop pixels): the current pointer
// shape from the X server when the platform is X11 with XFixes, otherwise a standard arrow.
CursorSnapshot TakeCursorSnapshot(QPoint pointer);

// Draws the snapshot's image into `desktop`, whose top-left pixel lies at `origin`, with its hot
// spot at the snapshot's position.
void DrawCursorSnapshot(QImage& desktop, QPoint origin, const CursorSnapshot& snapshot);

}  // namespace vt
