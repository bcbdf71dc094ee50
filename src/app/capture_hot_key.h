#pragma once
// How F4 reaches the capture command in this session, and what the status line says about it:
// on X11 a key grab on the root window; on Wayland the desktop's GlobalShortcuts portal where it
// is offered, else the command `veltrace --capture` bound to F4 in the desktop's settings.

#include <QString>
#include <functional>
#include <memory>

namespace vt {

class GlobalHotKey;
class GlobalShortcutsPortal;

class CaptureHotKey {
  public:
    enum class Mode {
        kX11Grab,     // X11: F4 is grabbed (or held by another program; the button still works)
        kDesktop,     // Wayland: the desktop reports F4 through its GlobalShortcuts portal
        kCommand,     // Wayland: F4 works once bound to `veltrace --capture` in the desktop
        kUnavailable  // neither X11 nor a session bus: only the capture button
    };

    // `onPress` runs on the GUI thread for each press; `onMode` receives the mode whenever it
    // is settled or changes on Wayland (never for kX11Grab, which leaves the status line alone).
    // The command works wherever the session has a bus, on which the program offers itself.
    CaptureHotKey(std::function<void()> onPress, std::function<void(Mode)> onMode);
    ~CaptureHotKey();

    Mode mode() const { return mode_; }
    // The status line's text for a mode, and its longer explanation (the label's tool tip).
    static QString StatusText(Mode mode);
    static QString Explanation(Mode mode);

  private:
    void SetMode(Mode mode);

    std::function<void(Mode)> onMode_;
    Mode mode_;
    std::unique_ptr<GlobalHotKey> x11_;
    std::unique_ptr<GlobalShortcutsPortal> portal_;
};

}  // namespace vt
