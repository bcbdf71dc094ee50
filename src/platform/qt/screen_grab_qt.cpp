/*
 * Copies the desktop through Qt into one RGB32 image in device pixels, with each screen's area in
 * it and the pointer position. A single screen's grab is used as it is; several are painted into
 * the box that bounds them all, each at its top-left corner relative to that box.
 */
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <cmath>

#include "platform/qt/screen_grab_backends.h"

namespace vt {
namespace {

// The pointer in device pixels: Qt gives it in the scaled pixels of the screen that holds it.
QPoint DevicePointer() {
    const QPoint logical = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(logical);
    if (!screen) return logical;
    const QPoint origin = screen->geometry().topLeft();
    // Only the offset from the screen's corner is scaled, since Qt keeps the corner itself in
    // device pixels: corner (1920, 0), ratio 2 and logical (2000, 100) give (1920 + 160, 200).
    const QPointF offset = QPointF(logical - origin) * screen->devicePixelRatio();
    return origin + QPoint(int(std::lround(offset.x())), int(std::lround(offset.y())));
}

class QtScreens final : public ScreenSource {
  public:
    std::optional<DesktopCopy> Grab() override {
        std::vector<QImage> images;
        DesktopCopy copy;
        for (QScreen* screen : QGuiApplication::screens()) {
            QImage image = screen->grabWindow(0).toImage();
            // One screen that fails to grab fails the whole copy.
            if (image.isNull()) return std::nullopt;
            // The area takes Qt's corner but the grabbed image's size, which is in device pixels.
            copy.screens.push_back({screen, QRect(screen->geometry().topLeft(), image.size())});
            images.push_back(std::move(image));
        }
        if (images.empty()) return std::nullopt;
        if (images.size() == 1) {
            copy.origin = copy.screens.front().pixels.topLeft();
            copy.pixels = images.front().convertToFormat(QImage::Format_RGB32);
            copy.pixels.setDevicePixelRatio(1);
        } else {
            const QRect box = BoundingBox(copy.screens);
            copy.origin = box.topLeft();
            copy.pixels = QImage(box.size(), QImage::Format_RGB32);
            QPainter painter(&copy.pixels);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            for (std::size_t i = 0; i < images.size(); ++i) {
                // Ratio 1 makes drawImage place device pixels one to one instead of shrinking a
                // scaled image.
                images[i].setDevicePixelRatio(1);
                painter.drawImage(copy.screens[i].pixels.topLeft() - copy.origin, images[i]);
            }
            painter.end();
            BlackOutsideScreens(copy);
        }
        copy.pointer = DevicePointer();
        return copy;
    }
};

}  // namespace

std::unique_ptr<ScreenSource> QtScreenSource() {
    return std::make_unique<QtScreens>();
}

}  // namespace vt
