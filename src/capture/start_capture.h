#pragma once
// The entry of a capture, called by the main window's capture command on the GUI thread.

#include <optional>

#include "capture/capture_state.h"

namespace vt {

class ScreenSource;

// Sets the capture settings of TheCaptureState(), freezes every screen (with the pointer when
// `captureCursor` is set), runs the SelectionOverlay until it ends and returns captureResult: 1
// when the user confirmed a selection, whose picture TakeCapturedBmp then gives, 0 when the
// capture was cancelled. The clipboard is not touched. Without `frameColour` the frame is
// RGB(10, 100, 130); an explicit 0 is black. While a capture runs, another call returns 0 at once.
// When the screens cannot be read (the source may say why: a Wayland desktop may refuse), or
// another program keeps the keyboard or the pointer, the user is told so in one message and the
// capture returns 0.
int StartCapture(bool captureCursor, std::optional<Colour> frameColour, Colour infoFrameColour,
                 Colour infoTextColour);

// The same with the frozen desktop taken from `source`.
int StartCapture(ScreenSource& source, bool captureCursor, std::optional<Colour> frameColour,
                 Colour infoFrameColour, Colour infoTextColour);

// The BMP file bytes of the last confirmed capture, given once: empty after a cancelled capture
// and on a second call.
Bytes TakeCapturedBmp();

}  // namespace vt
