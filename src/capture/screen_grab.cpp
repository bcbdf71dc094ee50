/*
 * Produces the frozen screen of a capture and the pointer drawn into it. TakeCursorSnapshot
 * records the pointer relative to the primary screen's top-left corner, using the X11 shape when
 * there is one and a drawn arrow otherwise. GrabScreen reads the primary screen through Qt, or
 * through the portal on Wayland, and then, if asked, has DrawCursorSnapshot paint the recorded
 * pointer with its hot spot at that position.
 */
#include "capture/screen_grab.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

#include "capture/cursor_x11.h"
#include "capture/screen_copy_portal.h"
#include "platform/qt/session_kind.h"

namespace vt {

namespace {

QPoint PrimaryScreenOrigin() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the origin is (0, 0), so pointer positions stay global.
    return screen ? screen->geometry().topLeft() : QPoint();
}

// A plain black-outlined white arrow with its hot spot at its tip, (0, 0).
CursorSnapshot StandardArrowAt(QPoint position) {
    // 12x19 holds the polygon's extent (x up to 11.5, y up to 18). The half-pixel points put the
    // 1-pixel outline on whole pixels.
    QImage image(12, 19, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.addPolygon(QPolygonF({{0.5, 0.5},
                                {0.5, 16},
                                {4.5, 12.5},
                                {7.5, 18},
                                {9.5, 17},
                                {7, 11.5},
                                {11.5, 11.5},
                                {0.5, 0.5}}));
    painter.fillPath(arrow, Qt::white);
    painter.strokePath(arrow, QPen(Qt::black, 1));
    painter.end();

    CursorSnapshot snapshot;
    snapshot.position = {position.x(), position.y()};
    snapshot.size = {image.width(), image.height()};
    // Packs the rows into a width*height buffer, the layout DrawCursorSnapshot reads back with a
    // stride of width*4.
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        snapshot.pixels.insert(snapshot.pixels.end(), row, row + image.width());
    }
    return snapshot;
}

}  // namespace

CursorSnapshot TakeCursorSnapshot() {
    const QPoint origin = PrimaryScreenOrigin();
    if (auto snapshot = X11CursorSnapshot(origin)) return *snapshot;
    // A pointer at (1930, 40) on a primary screen at (1920, 0) is recorded at (10, 40).
    return StandardArrowAt(QCursor::pos() - origin);
}

void DrawCursorSnapshot(QImage& screen, const CursorSnapshot& snapshot) {
    const int width = snapshot.size.width, height = snapshot.size.height;
    // A size that does not match the pixel count skips drawing rather than wrapping a buffer of
    // the wrong length.
    if (width <= 0 || height <= 0 || snapshot.pixels.size() != std::size_t(width) * height) {
        return;
    }
    const QImage pointer(reinterpret_cast<const uchar*>(snapshot.pixels.data()), width, height,
                         width * 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&screen);
    // With the position at (100, 50) and the hot spot at (2, 3), the image's top-left lands at
    // (98, 47).
    painter.drawImage(snapshot.position.x - snapshot.hotSpot.x,
                      snapshot.position.y - snapshot.hotSpot.y, pointer);
}

QImage GrabScreen(const CaptureState& state) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QImage();
    QImage image;
    if (WaylandSession()) {
        // A Wayland session shows no program the screen, XWayland ones included: the portal does.
        image = PortalScreenCopy();
        if (image.isNull()) return image;
    } else {
        image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) {
            image = QImage(screen->geometry().size(), QImage::Format_RGB32);
            image.fill(Qt::black);
        }
    }
    if (state.drawCursor) DrawCursorSnapshot(image, state.cursorSnapshot);
    return image;
}

}  // namespace vt
