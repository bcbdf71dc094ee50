/*
 * Takes the desktop copy through the portal and returns the picture on success. On any other
 * outcome it shows the user a reason and returns a null image.
 */
#include "capture/screen_copy_portal.h"

#include "platform/dbus/screenshot_portal.h"
#include "platform/qt/message_box.h"
#include "text/codepage.h"

namespace vt {
namespace {

// Long enough for the user to answer a permission dialog of the desktop.
constexpr std::chrono::minutes kPortalTimeout{2};

// kTaken has no reason, so it falls through to the empty string at the end, as does any value
// outside the enum.
const char* ReasonFor(PortalScreenshot::Outcome outcome) {
    switch (outcome) {
        case PortalScreenshot::Outcome::kTaken:
            break;
        case PortalScreenshot::Outcome::kUnavailable:
            return "无法截取屏幕：桌面没有提供截图接口（xdg-desktop-portal 的 Screenshot）。\r\n"
                   "请安装本桌面的 xdg-desktop-portal 后端后再试。";
        case PortalScreenshot::Outcome::kRefused:
            return "桌面拒绝了截图请求。\r\n请在系统设置中允许本程序截取屏幕后再试。";
        case PortalScreenshot::Outcome::kNoAnswer:
            return "桌面的截图接口没有应答，本次截图已取消。";
        case PortalScreenshot::Outcome::kFailed:
            return "桌面的截图接口出错，没有得到屏幕图像，本次截图已取消。";
    }
    return "";
}

}  // namespace

QImage PortalScreenCopy() {
    PortalScreenshot shot = TakePortalScreenshot(kPortalTimeout);
    if (shot.outcome == PortalScreenshot::Outcome::kTaken) return std::move(shot.picture);
    // The reason and the title both go through Utf8ToCp936 before the message box shows them.
    ShowMessageBox(Utf8ToCp936(ReasonFor(shot.outcome)), MessageIcon::kStop,
                   Utf8ToCp936("澄溪提示："));
    return QImage();
}

}  // namespace vt
