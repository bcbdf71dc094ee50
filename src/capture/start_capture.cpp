/*
 * Entry of a capture. It checks that a QApplication exists, fills the shared CaptureState with the
 * settings, and grabs a frozen desktop from a ScreenSource. When some screen can be shown, a
 * SelectionOverlay runs modally over it, and its result comes back through CaptureState. An
 * unreadable desktop, or input kept by another program, gives one stop message. A static flag
 * turns away a second call while the overlay's loop is running.
 */
#include "capture/start_capture.h"

#include <QApplication>
#include <algorithm>
#include <utility>

#include "capture/frozen_screen.h"
#include "capture/selection_overlay.h"
#include "platform/qt/clipboard_qt.h"
#include "platform/qt/message_box.h"
#include "platform/qt/screen_grab.h"
#include "text/codepage.h"

namespace vt {

namespace {

void TellCaptureFailed(const char* reason) {
    ShowMessageBox(Utf8ToCp936(reason), MessageIcon::kStop, Utf8ToCp936("截图失败："));
}

// True when at least one screen has both a Qt screen and pixels; the overlay leaves out every
// other screen, so without one it would show nothing.
bool HasShownScreen(const DesktopCopy& desktop) {
    return std::any_of(desktop.screens.begin(), desktop.screens.end(), [](const ScreenArea& area) {
        return area.screen && !area.pixels.isEmpty();
    });
}

// Runs one capture over the frozen desktop; returns captureResult.
int RunCapture(CaptureState& state, DesktopCopy& desktop) {
    // The pointer is drawn into the frozen pixels before the overlay is built from them, so it is
    // part of the picture.
    if (state.drawCursor) {
        state.cursorSnapshot = TakeCursorSnapshot(desktop.pointer);
        DrawCursorSnapshot(desktop.pixels, desktop.origin, state.cursorSnapshot);
    }
    QtClipboard clipboard;
    SelectionOverlay overlay(state, desktop, clipboard);
    overlay.RunModal();
    if (overlay.InputTaken()) {
        TellCaptureFailed("键盘或鼠标正被其他程序占用，本次截图已取消，请稍后再试");
    }
    return state.captureResult;
}

}  // namespace

int StartCapture(bool captureCursor, std::optional<Colour> frameColour, Colour infoFrameColour,
                 Colour infoTextColour) {
    // Without a QApplication no widgets can be made, so the capture returns 0 at once.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
    const std::unique_ptr<ScreenSource> source = PlatformScreenSource();
    return StartCapture(*source, captureCursor, frameColour, infoFrameColour, infoTextColour);
}

Bytes TakeCapturedBmp() {
    // The exchange leaves empty bytes behind, so a second call gets nothing.
    return std::exchange(TheCaptureState().capturedBmp, Bytes());
}

int StartCapture(ScreenSource& source, bool captureCursor, std::optional<Colour> frameColour,
                 Colour infoFrameColour, Colour infoTextColour) {
    // The overlay's modal loop runs events, a hot key among them; one capture at a time.
    static bool running = false;
    if (running || !qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
    running = true;

    CaptureState& state = TheCaptureState();
    state.drawCursor = captureCursor;
    state.frameColour = frameColour.value_or(kDefaultFrameColour);
    state.infoFrameColour = infoFrameColour;
    state.infoTextColour = infoTextColour;
    state.captureResult = 0;
    state.capturedBmp.clear();

    std::optional<DesktopCopy> desktop = source.Grab();
    const bool readable = desktop && HasShownScreen(*desktop);
    const int result = readable ? RunCapture(state, *desktop) : 0;
    running = false;
    if (!readable) {
        // A failed Grab uses the source's own reason; a desktop with no shown screen gets the
        // general message.
        const std::string why = desktop ? std::string() : source.WhyUnreadable();
        TellCaptureFailed(why.empty() ? "无法读取屏幕画面，本次截图已取消" : why.c_str());
    }
    return result;
}

}  // namespace vt
