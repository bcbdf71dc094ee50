#include "capture/input_grab.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>

namespace vt {

namespace {

constexpr int kRetryMs = 50;
constexpr int kGiveUpMs = 1000;

// Whether the pointer can be grabbed for `window` now. Qt reports its pointer grab as taken even
// when the server answers that another program holds one, so a plain grab asks first.
bool PointerFree(const QWindow& window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    auto* reply = xcb_grab_pointer_reply(
        connection,
        xcb_grab_pointer(connection, 0, xcb_window_t(window.winId()), 0, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    if (free) xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    return free;
}

}  // namespace

InputGrab::InputGrab(std::function<void()> onGiveUp) : onGiveUp_(std::move(onGiveUp)) {
    retry_.setInterval(kRetryMs);
    QObject::connect(&retry_, &QTimer::timeout, [this] { Try(); });
}

InputGrab::~InputGrab() {
    Release();
}

void InputGrab::Start(QWindow* window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    window_ = window;
    since_.start();
    retry_.start();
    Try();
}

// X refuses grabs until the window is viewable: a window not exposed yet waits for the next try.
void InputGrab::Try() {
    if (window_ && window_->isExposed()) {
        if (!keyboard_) keyboard_ = window_->setKeyboardGrabEnabled(true);
        if (!pointer_ && PointerFree(*window_)) pointer_ = window_->setMouseGrabEnabled(true);
    }
    if (!window_ || (keyboard_ && pointer_)) {
        retry_.stop();
    } else if (since_.elapsed() >= kGiveUpMs) {
        retry_.stop();
        onGiveUp_();
    }
}

void InputGrab::Release() {
    retry_.stop();
    if (window_) {
        if (pointer_) window_->setMouseGrabEnabled(false);
        if (keyboard_) window_->setKeyboardGrabEnabled(false);
    }
    keyboard_ = pointer_ = false;
    window_ = nullptr;
}

}  // namespace vt
