#pragma once
// One window of the selection overlay: borderless, top-most, covering one screen and showing that
// screen's part of the overlay's picture pixel for pixel, whatever the screen's scale. It reports
// mouse events in desktop pixels and key events as virtual-key codes.

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "capture/geometry.h"

class QScreen;

namespace vt {

struct OverlayMouseEvent {
    // kEnter: the pointer is over the window now, having come there or the window under it.
    enum class Kind { kPress, kMove, kRelease, kDoubleClick, kEnter } kind;
    Qt::MouseButton button;     // the button that changed; NoButton for a move
    Qt::MouseButtons held;      // the buttons held after the event
    bool completesDoubleClick;  // a press that Qt reports once more as a double click
    Point at;                   // desktop pixels
};

class OverlayWindowEvents {
  public:
    virtual ~OverlayWindowEvents() = default;
    virtual void MouseEvent(const OverlayMouseEvent& event) = 0;
    virtual void KeyDown(int keyCode, int modifiers) = 0;
    // Returns whether the overlay may close.
    virtual bool CloseRequested() = 0;
};

class OverlayWindow final : public QWidget {
  public:
    // Covers `screen`, whose device pixels are `pixels` in desktop coordinates; shows those
    // pixels of `picture`, whose top-left pixel lies at `origin`.
    OverlayWindow(QScreen* screen, const Rect& pixels, const QImage& picture, QPoint origin,
                  OverlayWindowEvents& events);

    const Rect& Pixels() const { return pixels_; }
    qreal Scale() const;
    // Desktop pixels and this window's logical pixels.
    QPointF ToLocal(Point desktop) const;
    Point ToDesktop(QPointF local) const;

    // Shows again what changed in `region` (desktop pixels) of the picture.
    void ShowChanged(const QRegion& region);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    Rect pixels_;
    const QImage& picture_;
    QPoint origin_;
    OverlayWindowEvents& events_;
};

}  // namespace vt
