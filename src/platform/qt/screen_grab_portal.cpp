#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/dbus/screenshot_portal.h"
#include "platform/qt/enlarged_pixels.h"
#include "platform/qt/screen_grab_backends.h"

namespace vt {
namespace {

// Long enough for the user to answer the desktop's question whether the program may take
// screenshots.
constexpr std::chrono::minutes kPortalTimeout{2};

const char* ReasonFor(PortalScreenshot::Outcome outcome) {
    switch (outcome) {
        case PortalScreenshot::Outcome::kTaken:
            break;
        case PortalScreenshot::Outcome::kUnavailable:
            return "桌面没有提供截图接口，本次截图已取消。\r\n"
                   "请安装 xdg-desktop-portal 及本桌面的后端后再试。";
        case PortalScreenshot::Outcome::kRefused:
            return "桌面拒绝了截图请求，本次截图已取消。\r\n"
                   "请在系统设置中允许本程序截取屏幕后再试。";
        case PortalScreenshot::Outcome::kNoAnswer:
            return "桌面的截图接口没有应答，本次截图已取消。";
        case PortalScreenshot::Outcome::kFailed:
            return "桌面的截图接口出错，没有得到屏幕图像，本次截图已取消。";
    }
    return "";
}

QRect Scaled(const QRect& logical, double scale) {
    const int left = int(std::lround(logical.left() * scale));
    const int top = int(std::lround(logical.top() * scale));
    return QRect(left, top, int(std::lround((logical.right() + 1) * scale)) - left,
                 int(std::lround((logical.bottom() + 1) * scale)) - top);
}

QPoint Scaled(QPoint logical, double scale) {
    return QPoint(int(std::lround(logical.x() * scale)), int(std::lround(logical.y() * scale)));
}

// The screenshot shows the outputs where the compositor lays them out, in logical pixels, all
// enlarged by one scale: the largest of the outputs' scales on sway, KDE Plasma and GNOME in its
// logical layout mode, which with a fractional scale is smaller than the scale that Qt draws at
// (2 at 150%); 1 on GNOME in its physical layout mode, where the outputs' places and sizes that
// Qt reports are already device pixels. Desktop coordinates are the screenshot's pixels, so that
// an output shown at that scale is its part of the screenshot pixel for pixel. An output of a
// smaller scale is only there enlarged, resampled by the compositor; it is brought back to its
// own device pixels (as exactly as the enlargement allows: 100% beside 200% is undone within a
// level), at the top-left corner of its place.
std::optional<DesktopCopy> PlaceOutputs(const QImage& screenshot) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QRect logicalBox;
    for (QScreen* screen : screens) logicalBox |= screen->geometry();
    if (logicalBox.isEmpty() || screenshot.isNull()) return std::nullopt;
    const double scale = double(screenshot.width()) / logicalBox.width();
    // A picture of another shape than the outputs' layout is not one this mapping knows.
    if (std::abs(scale * logicalBox.height() - screenshot.height()) > scale) return std::nullopt;
    const double desktopScale = std::max(scale, 1.0);

    DesktopCopy copy;
    const QRect desktop = Scaled(logicalBox, desktopScale);
    copy.origin = desktop.topLeft();
    copy.pixels = QImage(desktop.size(), QImage::Format_RGB32);
    copy.pixels.fill(Qt::black);
    QPainter painter(&copy.pixels);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (QScreen* screen : screens) {
        const QRect logical = screen->geometry();
        const QRect part = Scaled(logical.translated(-logicalBox.topLeft()), scale);
        const double outputScale = std::min(screen->devicePixelRatio(), desktopScale);
        const QRect device(Scaled(logical.topLeft(), desktopScale),
                           Scaled(QRect(QPoint(), logical.size()), outputScale).size());
        const QPoint at = device.topLeft() - copy.origin;
        if (device.size() == part.size()) {
            painter.drawImage(at, screenshot, part);
        } else if (device.size() * 2 == part.size()) {
            painter.drawImage(at, ShrinkEnlargedTwice(screenshot.copy(part)));
        } else {
            painter.drawImage(at, screenshot.copy(part).scaled(device.size(), Qt::IgnoreAspectRatio,
                                                               Qt::SmoothTransformation));
        }
        copy.screens.push_back({screen, device});
    }
    painter.end();

    // The pointer, in the device pixels of the output that holds it.
    const QPoint pointer = QCursor::pos();
    const QScreen* home = QGuiApplication::screenAt(pointer);
    copy.pointer = home ? Scaled(home->geometry().topLeft(), desktopScale) +
                              Scaled(pointer - home->geometry().topLeft(),
                                     std::min(home->devicePixelRatio(), desktopScale))
                        : copy.origin;
    return copy;
}

class PortalScreens final : public ScreenSource {
  public:
    std::optional<DesktopCopy> Grab() override {
        why_.clear();
        PortalScreenshot shot = TakePortalScreenshot(kPortalTimeout);
        if (shot.outcome != PortalScreenshot::Outcome::kTaken) {
            why_ = ReasonFor(shot.outcome);
            return std::nullopt;
        }
        std::optional<DesktopCopy> copy = PlaceOutputs(shot.picture);
        if (!copy) why_ = "桌面的截图与屏幕的布局不符，本次截图已取消。";
        return copy;
    }

    std::string WhyUnreadable() const override { return why_; }

  private:
    std::string why_;
};

}  // namespace

std::unique_ptr<ScreenSource> PortalScreenSource() {
    return std::make_unique<PortalScreens>();
}

}  // namespace vt
