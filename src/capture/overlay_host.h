#pragma once
// What the selection handlers need from the overlay: the screens, its drawing, pointer, tips
// panel, the captured picture and its own end. The Qt overlay implements it.

#include "capture/capture_state.h"
#include "capture/desktop_layout.h"
#include "capture/geometry.h"

namespace vt {

class OverlayHost {
  public:
    virtual ~OverlayHost() = default;

    virtual const DesktopLayout& Layout() const = 0;
    // Where the pointer is, in desktop pixels.
    virtual Point PointerPosition() const = 0;
    virtual bool PointerOverPanel() const = 0;
    // The tips panel's width and left, and the width of the screen that shows it, in the
    // logical pixels of that screen.
    virtual int PanelWidth() const = 0;
    virtual int PanelScreenWidth() const = 0;
    virtual void SetPanelLeft(int left) = 0;
    virtual void ShowPointer(Pointer pointer) = 0;

    // Composes and shows the overlay for the current selection state (handles already computed).
    virtual void RedrawOverlay() = 0;
    // Shows the plain frozen screen, without frame, handles or info box.
    virtual void ShowPlainScreen() = 0;
    virtual void RedrawPanel() = 0;

    // Keeps the pixels of `area` of the frozen desktop as the capture's picture; `area` lies
    // within the screens' bounding box.
    virtual void KeepPicture(const Rect& area) = 0;
    // Ends the overlay. The handler that calls it runs to its end; nothing is shown afterwards.
    virtual void DestroyOverlay() = 0;
};

}  // namespace vt
