#pragma once
// The frozen copy of the desktop that a capture shows: the pixels of every screen in device
// pixels, whatever Qt's scale factors, each screen's place in it and the pointer position. One
// backend per platform reads it; PlatformScreenSource picks the one that fits.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QScreen;

namespace vt {

// Desktop coordinates are device pixels: on X11 those of the root window, on a Wayland session
// those of the desktop portal's screenshot.
struct ScreenArea {
    QScreen* screen = nullptr;  // the Qt screen that shows these pixels
    QRect pixels;               // the screen's device pixels, in desktop coordinates
};

struct DesktopCopy {
    QImage pixels;  // RGB32, the bounding box of every screen; black where no screen shows
    QPoint origin;  // desktop coordinates of the top-left pixel
    std::vector<ScreenArea> screens;
    QPoint pointer;  // where the pointer was, in desktop coordinates
};

class ScreenSource {
  public:
    virtual ~ScreenSource() = default;
    // The desktop as it is now; nothing when it cannot be read.
    virtual std::optional<DesktopCopy> Grab() = 0;
    // Why the last Grab() gave nothing, in the user's words (UTF-8); empty when there is no more
    // to say than that the screens cannot be read.
    virtual std::string WhyUnreadable() const { return {}; }
};

// A Wayland session (XWayland programs included): the desktop portal's screenshot, with the
// outputs as screens. X11: the root window, with its RandR monitors as screens. Elsewhere: each
// Qt screen's own grab, placed where Qt puts the screen.
std::unique_ptr<ScreenSource> PlatformScreenSource();

}  // namespace vt
