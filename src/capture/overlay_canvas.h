#pragma once
// The overlay's picture: the frozen desktop with the selection frame, its handles and the info
// box drawn on it, composed off-screen in device pixels. Only what changed is recomposed, so a
// redraw during a drag touches a few thin strips instead of the whole desktop.

#include <QImage>
#include <QRegion>

#include "capture/overlay_content.h"

namespace vt {

class OverlayCanvas {
  public:
    // `desktop` is the frozen desktop; its top-left pixel lies at `origin` in desktop pixels.
    OverlayCanvas(const QImage& desktop, QPoint origin);

    // The frozen desktop and the composed picture, both desktop-sized.
    const QImage& Screen() const { return screen_; }
    const QImage& Picture() const { return picture_; }
    QPoint Origin() const { return origin_; }

    // Recomposes the picture for `overlay`; returns the region, in desktop pixels, that has to
    // be shown again.
    QRegion Compose(const OverlayPicture& overlay);
    // Back to the plain frozen desktop; returns the region that has to be shown again.
    QRegion ShowPlainScreen();

  private:
    QImage screen_;
    QImage picture_;
    QPoint origin_;
    QRegion drawn_;  // where the picture differs from the frozen desktop, in picture pixels
};

}  // namespace vt
