#include "capture/overlay_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <optional>

#include "capture/selection_machine.h"
#include "platform/qt/session_kind.h"

namespace vt {

namespace {

int VirtualKeyCode(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return key::kEnter;
        case Qt::Key_Escape:
            return key::kEscape;
        case Qt::Key_Left:
            return key::kLeft;
        case Qt::Key_Up:
            return key::kUp;
        case Qt::Key_Right:
            return key::kRight;
        case Qt::Key_Down:
            return key::kDown;
        case Qt::Key_Delete:
            return key::kDelete;
        default:
            return 0;
    }
}

int ModifierState(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ControlModifier ? modifier::kCtrl : 0) |
           (modifiers & Qt::ShiftModifier ? modifier::kShift : 0) |
           (modifiers & Qt::AltModifier ? modifier::kAlt : 0);
}

// The device pixels that the logical rectangle `r` covers on a screen of scale `s`, and back.
QRect ToDevicePixels(const QRect& r, qreal s) {
    const int left = int(std::floor(r.left() * s)), top = int(std::floor(r.top() * s));
    const int right = int(std::ceil((r.right() + 1) * s)),
              bottom = int(std::ceil((r.bottom() + 1) * s));
    return QRect(left, top, right - left, bottom - top);
}

QRect ToLogicalPixels(const QRect& r, qreal s) {
    const int left = int(std::floor(r.left() / s)), top = int(std::floor(r.top() / s));
    const int right = int(std::ceil((r.right() + 1) / s)),
              bottom = int(std::ceil((r.bottom() + 1) / s));
    return QRect(left, top, right - left, bottom - top);
}

std::optional<OverlayMouseEvent::Kind> KindOf(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
            return OverlayMouseEvent::Kind::kPress;
        case QEvent::MouseMove:
            return OverlayMouseEvent::Kind::kMove;
        case QEvent::MouseButtonRelease:
            return OverlayMouseEvent::Kind::kRelease;
        case QEvent::MouseButtonDblClick:
            return OverlayMouseEvent::Kind::kDoubleClick;
        default:
            return std::nullopt;
    }
}

}  // namespace

OverlayWindow::OverlayWindow(QScreen* screen, const Rect& pixels, const QImage& picture,
                             QPoint origin, OverlayWindowEvents& events)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::Tool),
      pixels_(pixels),
      picture_(picture),
      origin_(origin),
      events_(events) {
    setObjectName(QStringLiteral("SelectionOverlay"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setScreen(screen);
    setGeometry(screen->geometry());
    create();
    // Qt hands widgets whole logical pixels; the window's own events keep the fractions that
    // make up a device pixel on a scaled screen.
    windowHandle()->installEventFilter(this);
}

qreal OverlayWindow::Scale() const {
    // A Wayland compositor sizes the full-screen window itself: its logical pixels span the
    // output's device pixels, whatever scale Qt draws at (GNOME's physical layout mode reports
    // outputs in device pixels; a fractional scale is drawn at the next whole one).
    if (WaylandPlatform() && width() > 0) return qreal(pixels_.right - pixels_.left + 1) / width();
    return windowHandle() ? windowHandle()->devicePixelRatio() : devicePixelRatioF();
}

QPointF OverlayWindow::ToLocal(Point desktop) const {
    return QPointF(desktop.x - pixels_.left, desktop.y - pixels_.top) / Scale();
}

Point OverlayWindow::ToDesktop(QPointF local) const {
    const QPointF device = local * Scale();
    return {pixels_.left + int(std::lround(device.x())),
            pixels_.top + int(std::lround(device.y()))};
}

void OverlayWindow::ShowChanged(const QRegion& region) {
    const QRect own(QPoint(pixels_.left, pixels_.top), QPoint(pixels_.right, pixels_.bottom));
    QRegion logical;
    for (const QRect& r : region& own) {
        logical += ToLogicalPixels(r.translated(-own.topLeft()), Scale());
    }
    update(logical);
}

bool OverlayWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Enter) {
        // The widgets see it too.
        events_.MouseEvent({OverlayMouseEvent::Kind::kEnter, Qt::NoButton,
                            QGuiApplication::mouseButtons(), false,
                            ToDesktop(static_cast<QEnterEvent*>(event)->position())});
        return QWidget::eventFilter(watched, event);
    }
    const auto kind = KindOf(event->type());
    if (watched != windowHandle() || !kind) return QWidget::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    events_.MouseEvent({*kind, mouse->button(), mouse->buttons(),
                        mouse->flags().testFlag(Qt::MouseEventCreatedDoubleClick),
                        ToDesktop(mouse->position())});
    return true;
}

void OverlayWindow::paintEvent(QPaintEvent* event) {
    const qreal scale = Scale();
    const QRect own(0, 0, pixels_.right - pixels_.left + 1, pixels_.bottom - pixels_.top + 1);
    const QPoint offset = QPoint(pixels_.left, pixels_.top) - origin_;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Device pixels as the painter's units: the picture is copied, never resampled.
    painter.setWorldTransform(QTransform::fromScale(1 / scale, 1 / scale));
    // Clipping to each rectangle keeps Qt on its plain-copy path; under the region's complex
    // clip every copied row would be clipped span by span.
    for (const QRect& r : event->region()) {
        const QRect device = ToDevicePixels(r, scale) & own;
        painter.setClipRect(device);
        painter.drawImage(device.topLeft(), picture_, device.translated(offset));
    }
}

void OverlayWindow::keyPressEvent(QKeyEvent* event) {
    events_.KeyDown(VirtualKeyCode(event->key()), ModifierState(event->modifiers()));
}

void OverlayWindow::closeEvent(QCloseEvent* event) {
    if (events_.CloseRequested()) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace vt
