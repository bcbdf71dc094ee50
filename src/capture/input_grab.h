#pragma once
// The overlay's hold on the keyboard and the pointer, so that ESC, Enter, the arrow keys and
// every mouse event reach it whatever has the focus. X11 refuses a grab while another program
// holds one (an open menu, another screenshot tool); the grab is then tried again for a short
// while before the overlay gives up. Other platforms have no such grabs.

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>

class QWindow;

namespace vt {

class InputGrab {
  public:
    // `onGiveUp` runs once when the grabs could not be taken in time.
    explicit InputGrab(std::function<void()> onGiveUp);
    ~InputGrab();

    // Grabs for `window` now, or as soon as it is shown, and retries until both grabs are held.
    void Start(QWindow* window);
    void Release();

  private:
    void Try();

    std::function<void()> onGiveUp_;
    QPointer<QWindow> window_;
    QTimer retry_;
    QElapsedTimer since_;
    bool keyboard_ = false;
    bool pointer_ = false;
};

}  // namespace vt
