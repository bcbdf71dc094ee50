#include "platform/qt/window_step_aside.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include "platform/qt/session_kind.h"

namespace vt {
namespace {

// GNOME places a window anew each time it is shown. Other compositors keep the contents' size
// rather than the outer size when the title bar comes back (sway), and place windows by rules of
// their own; there the window is hidden as on X11.
bool OnGnomeWayland() {
    return WaylandPlatform() && qEnvironmentVariable("XDG_CURRENT_DESKTOP")
                                    .contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
}

}  // namespace

WindowStepAside::WindowStepAside(QWidget& window)
    : window_(window), transparent_(OnGnomeWayland()) {
    if (!transparent_) return;
    window_.setAttribute(Qt::WA_TranslucentBackground);
    window_.installEventFilter(this);
}

bool WindowStepAside::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Paint && !aside_) {
        QPainter painter(&window_);
        painter.fillRect(window_.rect(), window_.palette().window());
    }
    return QObject::eventFilter(watched, event);
}

void WindowStepAside::StepAside() {
    if (!transparent_) {
        window_.hide();
        return;
    }
    aside_ = true;
    hidden_.clear();
    for (QWidget* child : window_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !child->isWindow()) {
            hidden_.push_back(child);
            child->hide();
        }
    }
    // The title bar goes too (Qt draws it). The frameless window keeps the outer size, which
    // GNOME keeps when the title bar comes back: the contents get their own size again.
    const QSize outer = window_.frameGeometry().size();
    if (QWindow* handle = window_.windowHandle()) {
        handle->setFlags(handle->flags() | Qt::FramelessWindowHint);
    }
    window_.resize(outer);
    // The input region cannot be empty: one transparent pixel takes the input that falls on it.
    window_.setMask(QRegion(0, 0, 1, 1));
    window_.update();
}

void WindowStepAside::ComeBack() {
    if (!transparent_) {
        window_.show();
        return;
    }
    if (!aside_) return;
    aside_ = false;
    window_.clearMask();
    if (QWindow* handle = window_.windowHandle()) {
        handle->setFlags(handle->flags() & ~Qt::FramelessWindowHint);
    }
    for (const QPointer<QWidget>& child : hidden_) {
        if (child) child->show();
    }
    hidden_.clear();
    window_.update();
}

}  // namespace vt
