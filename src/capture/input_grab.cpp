#include "capture/input_grab.h"

#include <QGuiApplication>
#include <QWindow>

namespace vt {

namespace {

constexpr int kRetryMs = 50;
constexpr int kGiveUpMs = 1000;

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
        if (!pointer_) pointer_ = window_->setMouseGrabEnabled(true);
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
