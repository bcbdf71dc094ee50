/*
 * Picks the screen-capture backend for the session and supplies two helpers the backends share:
 * the bounding box of all screens and blacking out the copy's pixels that no screen covers.
 */
#include "platform/qt/screen_grab.h"

#include <QPainter>

#include "platform/qt/screen_grab_backends.h"
#include "platform/qt/session_kind.h"

namespace vt {

std::unique_ptr<ScreenSource> PlatformScreenSource() {
    // Wayland is checked first, since a Wayland session cannot read the screen through XWayland's
    // X server either.
    if (WaylandSession()) return PortalScreenSource();
    if (auto x11 = X11ScreenSource()) return x11;
    return QtScreenSource();
}

QRect BoundingBox(const std::vector<ScreenArea>& screens) {
    QRect box;
    for (const ScreenArea& area : screens) box |= area.pixels;
    return box;
}

void BlackOutsideScreens(DesktopCopy& copy) {
    QRegion hidden(QRect(copy.origin, copy.pixels.size()));
    for (const ScreenArea& area : copy.screens) hidden -= area.pixels;
    if (hidden.isEmpty()) return;
    QPainter painter(&copy.pixels);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Screen rectangles are in desktop coordinates, so each is shifted by the origin into image
    // pixels.
    for (const QRect& rect : hidden) painter.fillRect(rect.translated(-copy.origin), Qt::black);
}

}  // namespace vt
