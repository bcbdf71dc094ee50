#include "capture/selection_overlay.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cmath>

#include "capture/bmp_result.h"
#include "capture/cursor_file.h"
#include "capture/panel_painter.h"
#include "capture/tips_panel.h"
#include "platform/qt/dib_image.h"
#include "platform/qt/session_kind.h"
#include "resources/embedded_resources.h"

namespace vt {

namespace {

constexpr QPoint kPanelPosition{10, 10};
constexpr int kPanelMargin = 8;
constexpr int kSlideStart = -160;
constexpr int kSlideSteps = 34;
constexpr int kSlideStep = 5;
constexpr int kSlidePauseMs = 8;

QCursor LoadOverlayArrow() {
    const auto cursor = ParseCursorFile(resources::OverlayArrow());
    if (!cursor) return QCursor(Qt::ArrowCursor);
    return QCursor(QPixmap::fromImage(cursor->image), cursor->hotSpot.x(), cursor->hotSpot.y());
}

Colour ColourOf(QRgb pixel) {
    return Rgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

Rect ToRect(const QRect& r) {
    return {r.left(), r.top(), r.right(), r.bottom()};
}

// The screens that a window can show, in the order of the desktop copy.
std::vector<ScreenArea> ShownAreas(const DesktopCopy& desktop) {
    std::vector<ScreenArea> shown;
    for (const ScreenArea& area : desktop.screens) {
        if (area.screen && !area.pixels.isEmpty()) shown.push_back(area);
    }
    return shown;
}

DesktopLayout LayoutOf(const std::vector<ScreenArea>& areas) {
    std::vector<ScreenPlace> places;
    for (const ScreenArea& area : areas) {
        places.push_back({ToRect(area.pixels), area.screen->devicePixelRatio()});
    }
    return DesktopLayout(std::move(places));
}

}  // namespace

SelectionOverlay::SelectionOverlay(CaptureState& state, const DesktopCopy& desktop,
                                   Clipboard& clipboard)
    : state_(state),
      clipboard_(clipboard),
      canvas_(desktop.pixels, desktop.origin),
      layout_(LayoutOf(ShownAreas(desktop))),
      machine_(state, *this),
      overlayArrow_(LoadOverlayArrow()),
      pointer_{desktop.pointer.x(), desktop.pointer.y()},
      grab_([this] {
          inputTaken_ = true;
          DestroyOverlay();
      }) {
    OverlayWindowEvents& events = *this;
    for (const ScreenArea& area : ShownAreas(desktop)) {
        windows_.push_back(std::make_unique<OverlayWindow>(
            area.screen, ToRect(area.pixels), canvas_.Picture(), canvas_.Origin(), events));
    }
    // The overlay is modal to the rest of the program. One modal window would block the others,
    // so the first one is modal and the others belong to it.
    windows_.front()->setWindowModality(Qt::ApplicationModal);
    for (std::size_t i = 1; i < windows_.size(); ++i) {
        windows_[i]->windowHandle()->setTransientParent(windows_.front()->windowHandle());
    }
    panel_ = std::make_unique<TipsPanel>(windows_.front().get());
    panel_->setObjectName(QStringLiteral("图片框1"));
    panel_->hide();
}

SelectionOverlay::~SelectionOverlay() {
    DestroyOverlay();
}

void SelectionOverlay::Open() {
    ResetSelectionState(state_);
    state_.pointer = Pointer::kOverlayArrow;
    for (auto& window : windows_) window->setCursor(overlayArrow_);
    OverlayWindow& home = WindowAt(pointer_);
    panel_->setParent(&home);
    RedrawPanel();

    for (auto& window : windows_) {
        // A Wayland compositor places windows itself: only a full-screen request puts a window
        // over the whole of its output, without a title bar and above the other windows.
        if (WaylandPlatform()) {
            window->showFullScreen();
        } else {
            window->show();
        }
        window->raise();
    }
    home.activateWindow();
    home.setFocus();
    std::vector<QWidget*> shown;
    for (auto& window : windows_) shown.push_back(window.get());
    keepAbove_ = std::make_unique<KeepAbove>(std::move(shown));
    grab_.Start(home.windowHandle());
    SlidePanelIn();
}

void SelectionOverlay::RunModal() {
    Open();
    if (ended_) return;
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
}

void SelectionOverlay::SlidePanelIn() {
    panel_->move(kPanelPosition.x(), kSlideStart);
    panel_->show();
    for (int step = 0; step < kSlideSteps && !ended_; ++step) {
        panel_->move(panel_->x(), panel_->y() + kSlideStep);
        QCoreApplication::processEvents();
        QThread::msleep(kSlidePauseMs);
    }
}

void SelectionOverlay::MouseEvent(const OverlayMouseEvent& event) {
    if (ended_) return;
    // Entering where the pointer already was is no news. Where the desktop copy could not tell
    // where the pointer is (Wayland shows it to no program), a window that appears under it is
    // the first to learn it, and the tips panel moves to that screen.
    if (event.kind == OverlayMouseEvent::Kind::kEnter && event.at == pointer_) return;
    pointer_ = event.at;
    FollowPointerWithPanel();
    const int x = event.at.x, y = event.at.y;
    switch (event.kind) {
        case OverlayMouseEvent::Kind::kPress:
            // The press that completes a double click is reported as the double click alone.
            if (event.button == Qt::LeftButton && !event.completesDoubleClick) {
                machine_.LeftButtonDown(x, y);
            }
            break;
        case OverlayMouseEvent::Kind::kEnter:
        case OverlayMouseEvent::Kind::kMove:
            // With no button held, a move over the tips panel is the panel's own.
            if (event.held == Qt::NoButton && PointerOverPanel()) {
                machine_.PanelMouseMove();
            } else {
                machine_.MouseMove(x, y);
            }
            break;
        case OverlayMouseEvent::Kind::kRelease:
            if (event.button == Qt::LeftButton) machine_.LeftButtonUp(x, y);
            if (event.button == Qt::RightButton) machine_.RightButtonUp();
            break;
        case OverlayMouseEvent::Kind::kDoubleClick:
            if (event.button == Qt::LeftButton) machine_.DoubleClick(x, y);
            break;
    }
}

void SelectionOverlay::KeyDown(int keyCode, int modifiers) {
    if (!ended_) machine_.KeyDown(keyCode, modifiers);
}

bool SelectionOverlay::CloseRequested() {
    if (!ended_ && !machine_.CloseRequest()) return false;
    DestroyOverlay();
    return true;
}

OverlayWindow& SelectionOverlay::WindowAt(Point point) const {
    const ScreenPlace& screen = layout_.ScreenAt(point);
    return *windows_[&screen - layout_.Screens().data()];
}

OverlayWindow& SelectionOverlay::PanelWindow() const {
    return *static_cast<OverlayWindow*>(panel_->parentWidget());
}

// The panel moves to the screen that holds the pointer, on the same side as before.
void SelectionOverlay::FollowPointerWithPanel() {
    OverlayWindow& target = WindowAt(pointer_);
    OverlayWindow& current = PanelWindow();
    if (&target == &current) return;
    const bool rightSide = 2 * panel_->x() > current.width();
    const bool shown = panel_->isVisible();
    panel_->setParent(&target);
    panel_->move(rightSide ? target.width() - panel_->width() - kPanelMargin : panel_->x(),
                 panel_->y());
    if (shown) panel_->show();
}

bool SelectionOverlay::PointerOverPanel() const {
    const QPointF local = PanelWindow().ToLocal(pointer_);
    const QPoint pixel(int(std::floor(local.x())), int(std::floor(local.y())));
    return panel_->isVisible() && panel_->geometry().contains(pixel);
}

int SelectionOverlay::PanelWidth() const {
    return panel_->width();
}

int SelectionOverlay::PanelScreenWidth() const {
    return PanelWindow().width();
}

void SelectionOverlay::SetPanelLeft(int left) {
    panel_->move(left, panel_->y());
}

void SelectionOverlay::ShowPointer(Pointer pointer) {
    const QCursor cursor = CursorFor(pointer, overlayArrow_);
    for (auto& window : windows_) window->setCursor(cursor);
}

void SelectionOverlay::ShowChanged(const QRegion& region) {
    for (auto& window : windows_) window->ShowChanged(region);
}

void SelectionOverlay::RedrawOverlay() {
    ShowChanged(canvas_.Compose(OverlayPictureFor(state_, pointer_, layout_, PointerOverPanel())));
}

void SelectionOverlay::ShowPlainScreen() {
    ShowChanged(canvas_.ShowPlainScreen());
}

void SelectionOverlay::RedrawPanel() {
    panel_->ShowPicture(ComposePanel(panel_->Background(), panel_->size(),
                                     PanelTexts(state_, PixelUnderPointer(), panel_->width()),
                                     PanelWindow().Scale()));
}

// The colour on screen under the pointer: the overlay's picture, or the panel's over the panel.
Colour SelectionOverlay::PixelUnderPointer() const {
    if (PointerOverPanel()) {
        const QImage& panel = panel_->Picture();
        const QPointF inPanel =
            (PanelWindow().ToLocal(pointer_) - panel_->pos()) * PanelWindow().Scale();
        const QPoint pixel(int(std::floor(inPanel.x())), int(std::floor(inPanel.y())));
        if (panel.rect().contains(pixel)) return ColourOf(panel.pixel(pixel));
    }
    const QImage& picture = canvas_.Picture();
    const QPoint at = QPoint(pointer_.x, pointer_.y) - canvas_.Origin();
    if (picture.rect().contains(at)) return ColourOf(picture.pixel(at));
    return Rgb(255, 255, 255);  // off the screens: no colour, read as white
}

void SelectionOverlay::KeepPicture(const Rect& area) {
    // Handed to the main window inside the program. The clipboard is only held for the text to
    // come, while the confirming input is fresh and the overlay has the focus, which a Wayland
    // desktop requires; until the text comes it keeps offering what the user had on it.
    clipboard_.HoldForText();
    const QRect rect = QRect(QPoint(area.left, area.top), QPoint(area.right, area.bottom))
                           .translated(-canvas_.Origin());
    state_.capturedBmp = DibToBmp(DibOfImage(canvas_.Screen().copy(rect)));
}

void SelectionOverlay::DestroyOverlay() {
    if (ended_) return;
    ended_ = true;
    grab_.Release();
    keepAbove_.reset();
    for (auto& window : windows_) window->hide();
    if (loop_) loop_->quit();
}

}  // namespace vt
