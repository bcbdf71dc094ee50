/*
 * Builds the shared fixture for the overlay tests: a desktop whose screens, origin and pointer
 * come from the platform grab but whose pixels are a position-coded picture. SetUp sets the frame
 * colours, opens a SelectionOverlay over that desktop and waits until its window is exposed before
 * any event is sent. The mouse helpers deliver events to the window handle, and Key delivers to
 * the widget. ShownOverlay finds an overlay that StartCapture opened by itself, matching it by
 * object name.
 */
#include "overlay_fixture.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

namespace vt::test {

namespace {

// QRect's right and bottom are inclusive, so the 50x50 block at 400 fills columns and rows 400
// through 449. The block must lie inside the image.
void FillBlock(QImage& image, const QRect& block, QRgb colour) {
    for (int y = block.top(); y <= block.bottom(); ++y) {
        for (int x = block.left(); x <= block.right(); ++x) image.setPixel(x, y, colour);
    }
}

}  // namespace

QImage SyntheticScreen(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // For example, x=300, y=600 gives red 44, green 88 and blue (1*16 + 2*64 + 8) = 152.
            // The two plain blocks are painted over this afterwards.
            row[x] = qRgb(x & 0xFF, y & 0xFF, ((x >> 8) * 16 + (y >> 8) * 64 + 8) & 0xFF);
        }
    }
    FillBlock(image, kBlackBlock, qRgb(0, 0, 0));
    FillBlock(image, kWhiteBlock, qRgb(255, 255, 255));
    return image;
}

DesktopCopy SyntheticDesktop() {
    std::optional<DesktopCopy> desktop = PlatformScreenSource()->Grab();
    // A failed grab is recorded as a test failure and yields a default DesktopCopy.
    EXPECT_TRUE(desktop);
    if (!desktop) return {};
    EXPECT_EQ(desktop->pixels.size(), kScreenSize);
    // The size check reports a display that is not 1920x1080, but the picture is still built at
    // the grabbed size, so pixels and geometry agree.
    desktop->pixels = SyntheticScreen(desktop->pixels.size());
    return *desktop;
}

QWidget* ShownOverlay() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Hidden overlays are skipped, and the first visible match is returned.
        if (widget->objectName() == QLatin1String("SelectionOverlay") && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

void OverlayTest::SetUp() {
    // The overlay takes `state` when it is built, so the colours must be set first.
    state.frameColour = kFrame;
    state.infoFrameColour = kInfoFrame;
    state.infoTextColour = kInfoText;
    overlay = std::make_unique<SelectionOverlay>(state, desktop, clipboard);
    overlay->Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    // An initial pointer position inside the window. It is sent only after exposure, since events
    // to an unexposed window handle may be lost.
    MoveTo(960, 600);
}

void OverlayTest::TearDown() {
    overlay.reset();
}

// Events go to the window as the platform delivers them, not to the widget: the overlay reads
// its device-pixel positions there.
void OverlayTest::Press(int x, int y) {
    QTest::mousePress(Window().windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
}

void OverlayTest::MoveTo(int x, int y) {
    QTest::mouseMove(Window().windowHandle(), QPoint(x, y));
}

void OverlayTest::Release(int x, int y) {
    QTest::mouseRelease(Window().windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
}

void OverlayTest::Drag(QPoint from, QPoint to) {
    // Moving before pressing lets the overlay see the pointer at `from` before the button goes
    // down, as a real drag would.
    MoveTo(from.x(), from.y());
    Press(from.x(), from.y());
    MoveTo(to.x(), to.y());
    Release(to.x(), to.y());
}

void OverlayTest::RightClick(int x, int y) {
    QTest::mouseClick(Window().windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(x, y));
}

void OverlayTest::DoubleClick(int x, int y) {
    MoveTo(x, y);
    QTest::mouseDClick(Window().windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
}

void OverlayTest::Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Unlike the mouse helpers, keys go to the widget, which Qt routes to its focus handling.
    QTest::keyClick(&Window(), key, modifiers);
}

QWidget& OverlayTest::Panel() const {
    return *Window().findChild<QWidget*>(QStringLiteral("图片框1"));
}

}  // namespace vt::test
