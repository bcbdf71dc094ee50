/*
 * Chooses how F4 reaches the capture at construction time. The starting mode is kCommand when a
 * session bus is connected, else kUnavailable. Outside Wayland the X11 grab is tried, and if
 * supported the constructor settles on kX11Grab without calling onMode. Otherwise it reports the
 * starting mode, and on Wayland with a bus it creates the portal, whose state callback then
 * switches between kDesktop and kCommand.
 */
#include "app/capture_hot_key.h"

#include <QDBusConnection>

#include "platform/dbus/global_shortcuts_portal.h"
#include "platform/qt/global_hotkey.h"
#include "platform/qt/session_kind.h"

namespace vt {

CaptureHotKey::CaptureHotKey(std::function<void()> onPress, std::function<void(Mode)> onMode)
    : onMode_(std::move(onMode)),
      mode_(QDBusConnection::sessionBus().isConnected() ? Mode::kCommand : Mode::kUnavailable) {
    const bool wayland = WaylandSession();
    if (!wayland) {
        x11_ = std::make_unique<GlobalHotKey>(onPress);
        if (x11_->status() != GlobalHotKey::Status::kUnsupported) {
            mode_ = Mode::kX11Grab;
            return;
        }
        x11_.reset();
    }
    SetMode(mode_);
    // An X11 session whose grab is unsupported keeps kCommand or kUnavailable and gets no portal.
    if (!wayland || mode_ == Mode::kUnavailable) return;
    portal_ = std::make_unique<GlobalShortcutsPortal>(
        QStringLiteral("capture"), QString::fromUtf8("截图识别文字"), QStringLiteral("F4"),
        [this](GlobalShortcutsPortal::State state) {
            // Only a shortcut with a key (or seen pressed) makes F4 work; otherwise the command
            // stays in force, as announced.
            const bool bound = state == GlobalShortcutsPortal::State::kBound;
            // SetMode runs only on an actual change, so repeated portal states do not call onMode_
            // again with the same mode.
            if (bound != (mode_ == Mode::kDesktop))
                SetMode(bound ? Mode::kDesktop : Mode::kCommand);
        },
        std::move(onPress));
}

// Defined here, where GlobalHotKey and GlobalShortcutsPortal are complete, so the unique_ptr
// members can delete them.
CaptureHotKey::~CaptureHotKey() = default;

void CaptureHotKey::SetMode(Mode mode) {
    mode_ = mode;
    onMode_(mode);
}

QString CaptureHotKey::StatusText(Mode mode) {
    switch (mode) {
        case Mode::kX11Grab:
            return {};
        case Mode::kDesktop:
            return QString::fromUtf8("F4 已由桌面快捷键注册");
        case Mode::kCommand:
            return QString::fromUtf8("F4 绑定 veltrace --capture");
        case Mode::kUnavailable:
            break;
    }
    // Reached for kUnavailable and for any value outside the enum, so every path returns text.
    return QString::fromUtf8("F4 不可用，请用截图按钮");
}

QString CaptureHotKey::Explanation(Mode mode) {
    switch (mode) {
        case Mode::kX11Grab:
            return {};
        case Mode::kDesktop:
            return QString::fromUtf8(
                "F4 通过桌面的全局快捷键开始截图；可在桌面的快捷键设置中更改按键。");
        case Mode::kCommand:
            return QString::fromUtf8(
                "桌面没有为本程序绑定全局快捷键：请在桌面的键盘快捷键设置中把 F4 绑定到命令 "
                "veltrace --capture，按下即在本程序中开始截图。");
        case Mode::kUnavailable:
            break;
    }
    return QString::fromUtf8("没有 X11 显示，也没有会话总线：F4 无法使用，请点“截图(F4)”按钮。");
}

}  // namespace vt
