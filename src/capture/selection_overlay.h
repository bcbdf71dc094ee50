#pragma once
// SelectionOverlay: the selection overlay of one capture. It covers every screen with one
// OverlayWindow each, all showing one picture of the frozen desktop in device pixels; it feeds
// their mouse and key events to the SelectionMachine and shows what the machine asks for. The
// tips panel stays on the screen that holds the pointer.

#include <QCursor>
#include <QImage>
#include <memory>
#include <vector>

#include "capture/capture_state.h"
#include "capture/desktop_layout.h"
#include "capture/input_grab.h"
#include "capture/keep_above_x11.h"
#include "capture/overlay_canvas.h"
#include "capture/overlay_host.h"
#include "capture/overlay_window.h"
#include "capture/selection_machine.h"
#include "platform/clipboard.h"
#include "platform/qt/screen_grab.h"

class QEventLoop;

namespace vt {

class TipsPanel;

class SelectionOverlay final : private OverlayHost, private OverlayWindowEvents {
  public:
    // `desktop` is the frozen desktop; screens without a Qt screen to show them are left out.
    SelectionOverlay(CaptureState& state, const DesktopCopy& desktop, Clipboard& clipboard);
    ~SelectionOverlay() override;

    // Resets the selection state, shows the windows with the overlay's own pointer, grabs the
    // keyboard and the pointer, and slides the tips panel in from the top.
    void Open();
    // Open, then returns when the overlay has ended.
    void RunModal();
    bool Ended() const { return ended_; }
    // The overlay ended because another program kept the keyboard or the pointer.
    bool InputTaken() const { return inputTaken_; }

    // The composed picture of the whole desktop.
    const QImage& Picture() const { return canvas_.Picture(); }
    const TipsPanel& Panel() const { return *panel_; }
    const std::vector<std::unique_ptr<OverlayWindow>>& Windows() const { return windows_; }

  private:
    // OverlayHost
    const DesktopLayout& Layout() const override { return layout_; }
    Point PointerPosition() const override { return pointer_; }
    bool PointerOverPanel() const override;
    int PanelWidth() const override;
    int PanelScreenWidth() const override;
    void SetPanelLeft(int left) override;
    void ShowPointer(Pointer pointer) override;
    void RedrawOverlay() override;
    void ShowPlainScreen() override;
    void RedrawPanel() override;
    void KeepPicture(const Rect& area) override;
    void DestroyOverlay() override;

    // OverlayWindowEvents
    void MouseEvent(const OverlayMouseEvent& event) override;
    void KeyDown(int keyCode, int modifiers) override;
    bool CloseRequested() override;

    OverlayWindow& WindowAt(Point point) const;
    OverlayWindow& PanelWindow() const;
    void FollowPointerWithPanel();
    void ShowChanged(const QRegion& region);
    Colour PixelUnderPointer() const;
    void SlidePanelIn();

    CaptureState& state_;
    Clipboard& clipboard_;
    OverlayCanvas canvas_;
    DesktopLayout layout_;
    SelectionMachine machine_;
    std::vector<std::unique_ptr<OverlayWindow>> windows_;
    std::unique_ptr<TipsPanel> panel_;  // a child of one window; destroyed before them
    QCursor overlayArrow_;
    Point pointer_;
    InputGrab grab_;
    std::unique_ptr<KeepAbove> keepAbove_;
    bool ended_ = false;
    bool inputTaken_ = false;
    QEventLoop* loop_ = nullptr;
};

}  // namespace vt
