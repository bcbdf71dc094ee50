#pragma once
// The frozen copy of the desktop on Wayland, where no program may read the screen itself: the
// desktop portal's Screenshot call takes it for us.

#include <QImage>
#include <chrono>

namespace vt {

struct PortalScreenshot {
    enum class Outcome {
        kTaken,        // `picture` holds the whole desktop in device pixels
        kRefused,      // the user or the desktop said no
        kUnavailable,  // no portal, or it offers no Screenshot interface
        kFailed,       // the portal failed, gave no file, or a file that is no picture
        kNoAnswer,     // nothing came back within the time allowed
    };
    Outcome outcome = Outcome::kFailed;
    QImage picture;
};

// Asks the portal on the session bus for a screenshot without a dialog of its own and waits for
// it, up to `timeout`, handling events meanwhile (the desktop may ask the user first, and the
// program's windows stay responsive). Reads the file the portal wrote, then removes it.
PortalScreenshot TakePortalScreenshot(std::chrono::milliseconds timeout);

}  // namespace vt
