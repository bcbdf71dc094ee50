/*
 * Derives the selection phase from two flags, resets the selection, and keeps the single
 * process-wide state in a file-local pointer.
 */
#include "capture/capture_state.h"

#include <memory>

namespace vt {

SelectionPhase PhaseOf(const CaptureState& state) {
    // selectionFixed picks Fixed or Idle, and dragging then upgrades these to Adjusting or
    // Drawing.
    if (state.selectionFixed) {
        return state.dragging ? SelectionPhase::kAdjusting : SelectionPhase::kFixed;
    }
    return state.dragging ? SelectionPhase::kDrawing : SelectionPhase::kIdle;
}

void ResetSelectionState(CaptureState& state) {
    state.selectionFixed = false;
    state.dragging = false;
    state.operationLatched = false;
    state.resetPending = false;
    state.captureResult = 0;
    state.capturedBmp.clear();
    // The operation, the drag points, the handles, the pointer and the capture settings are left
    // as they were.
    state.selection = {-5, -5, -5, -5};
    state.markScale = 1;
}

namespace {
std::unique_ptr<CaptureState> processCaptureState;
}  // namespace

void CreateCaptureState() {
    // Replacing an existing state leaves any reference to the old one dangling.
    processCaptureState = std::make_unique<CaptureState>();
}

void ReleaseCaptureState() {
    processCaptureState.reset();
}

CaptureState& TheCaptureState() {
    if (!processCaptureState) CreateCaptureState();
    return *processCaptureState;
}

}  // namespace vt
