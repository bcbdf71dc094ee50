// The capture on a real X server whose root window is split into RandR monitors, under the Qt
// scale factors the test runs with (with-xvfb.sh): the frozen copy, what the overlay shows and
// selections made with the real pointer, each compared with a pattern on the root window pixel
// for pixel.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <functional>

#include "capture/selection_overlay.h"
#include "platform/qt/clipboard_qt.h"
#include "capture/tips_panel.h"
#include "platform/qt/screen_grab.h"
#include "x_desktop.h"

namespace vt::test {
namespace {

// The magenta frame is what the handle check looks for on screen.
constexpr Colour kFrame = Rgb(255, 0, 255);

int Mismatches(const QImage& shown, const QImage& expected, const QRect& skipped = QRect()) {
    // A size mismatch counts as width*height+1 differences, so it is never zero even for an empty
    // image. The default `skipped` is an empty QRect, which contains no point.
    if (shown.size() != expected.size()) return shown.width() * shown.height() + 1;
    int count = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            count += !skipped.contains(x, y) && shown.pixel(x, y) != expected.pixel(x, y);
        }
    }
    return count;
}

// Waits until `condition` holds while Qt handles the events the X server sends.
bool Eventually(const std::function<bool()>& condition) {
    // Waits up to 5 seconds, processing Qt events meanwhile.
    return QTest::qWaitFor(condition, 5000);
}

std::string At(QPoint p) {
    // xdotool takes coordinates as two separate words.
    return std::to_string(p.x()) + " " + std::to_string(p.y());
}

QScreen* QtScreenNamed(const std::string& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        // Matches the RandR monitor name against QScreen::name. It returns null when no screen
        // matches.
        if (screen->name().toStdString() == name) return screen;
    }
    return nullptr;
}

class Screens : public testing::Test {
  protected:
    // The pattern is painted once on the root window for the whole suite.
    static void SetUpTestSuite() { ShowPatternOnRoot(); }

    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        monitors = XvfbMonitors();
        ASSERT_GE(monitors.size(), 2u) << "runs under with-xvfb.sh with two monitors";
        // `rects` holds only the monitor rectangles, which is what PatternOver needs to blacken
        // areas no monitor shows.
        for (const Monitor& monitor : monitors) rects.push_back(monitor.pixels);
        state.frameColour = kFrame;
    }

    // The overlay over the desktop as it is with the pointer at `pointer`.
    void OpenOverlay(QPoint pointer) {
        // `--sync` waits until the pointer has arrived, so the grab below records that position
        // and the overlay places its panel on that monitor.
        Xdotool("mousemove --sync " + At(pointer));
        std::optional<DesktopCopy> copy = PlatformScreenSource()->Grab();
        ASSERT_TRUE(copy);
        overlay = std::make_unique<SelectionOverlay>(state, *copy, clipboard);
        overlay->Open();
        // Every monitor has its own overlay window, and all must be exposed before their pixels
        // are read.
        for (const auto& window : overlay->Windows()) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
    }

    // The tips panel's pixels in desktop coordinates.
    QRect PanelPixels() const {
        const TipsPanel& panel = overlay->Panel();
        const auto* window = static_cast<const OverlayWindow*>(panel.window());
        const Point topLeft = window->ToDesktop(panel.pos());
        // The point one past the bottom-right corner is mapped, then stepped back one pixel. When
        // the window is scaled, this ends the rectangle on the last device pixel the panel covers,
        // rather than at the mapping of its last logical pixel.
        const Point end = window->ToDesktop(panel.geometry().bottomRight() + QPoint(1, 1));
        return QRect(QPoint(topLeft.x, topLeft.y), QPoint(end.x - 1, end.y - 1));
    }

    std::vector<Monitor> monitors;
    std::vector<QRect> rects;
    CaptureState state;
    QtClipboard clipboard;
    std::unique_ptr<SelectionOverlay> overlay;
};

TEST_F(Screens, FrozenCopyIsTheRootWindowWithEveryMonitor) {
    // The pointer is placed first so the copy's recorded pointer can be checked below.
    Xdotool("mousemove --sync 1700 900");
    const std::optional<DesktopCopy> desktop = PlatformScreenSource()->Grab();
    ASSERT_TRUE(desktop);
    ASSERT_EQ(desktop->screens.size(), monitors.size());
    QRect box;
    for (const Monitor& monitor : monitors) {
        const auto area =
            std::find_if(desktop->screens.begin(), desktop->screens.end(),
                         [&](const ScreenArea& a) { return a.pixels == monitor.pixels; });
        ASSERT_NE(area, desktop->screens.end()) << monitor.name;
        EXPECT_EQ(area->screen, QtScreenNamed(monitor.name)) << monitor.name;
        // `box` starts as an empty QRect, so the union ends as the bounding box of all monitors,
        // whose top-left is the copy's origin.
        box |= monitor.pixels;
    }
    EXPECT_EQ(desktop->origin, box.topLeft());
    // Pixels no monitor covers must be black in the copy, which is what PatternOver puts there.
    EXPECT_EQ(Mismatches(desktop->pixels, PatternOver(box, rects)), 0);
    EXPECT_EQ(desktop->pointer, QPoint(1700, 900));
}

TEST_F(Screens, OverlayShowsEveryMonitorOnePixelForOneWithThePanelWhereThePointerIs) {
    for (const Monitor& home : monitors) {
        SCOPED_TRACE(home.name);
        OpenOverlay(home.pixels.center());
        const auto* panelWindow = static_cast<const OverlayWindow*>(overlay->Panel().window());
        // Rect takes inclusive right and bottom, like QRect's right() and bottom(), so the panel's
        // window must cover exactly the home monitor.
        EXPECT_EQ(panelWindow->Pixels(), (Rect{home.pixels.left(), home.pixels.top(),
                                               home.pixels.right(), home.pixels.bottom()}));
        const QRect panel = PanelPixels();
        EXPECT_TRUE(home.pixels.contains(panel));
        for (const Monitor& monitor : monitors) {
            // ShownPixels returns an image whose (0,0) is the monitor's top-left, so the panel is
            // moved into those coordinates before it is skipped. On other monitors it falls
            // outside and skips nothing.
            const QRect skipped = panel.translated(-monitor.pixels.topLeft());
            const QImage expected = PatternOver(monitor.pixels, rects);
            EXPECT_TRUE(Eventually([&] {
                return Mismatches(ShownPixels(monitor.pixels), expected, skipped) == 0;
            })) << monitor.name
                << ": " << Mismatches(ShownPixels(monitor.pixels), expected, skipped)
                << " pixels differ";
        }
        // Over the panel the pointer sends it to the far side of its own screen.
        Xdotool("mousemove --sync " + At(panel.center()));
        EXPECT_TRUE(Eventually([&] {
            // With the pointer over the panel, it must move until its right edge sits 8 pixels
            // from its window's right edge.
            return overlay->Panel().x() == panelWindow->width() - overlay->Panel().width() - 8;
        }));
        // Closing the overlay before the next monitor lets that monitor open a fresh one with its
        // own pointer position.
        overlay.reset();
    }
}

struct Selection {
    std::string name;
    QPoint from, to;    // dragged with the left button
    QPoint handleDrag;  // then the bottom-right handle, from its outer corner, when not null
    int nudges = 0;     // then the left and up arrow keys, this many times each
    bool doubleClick;   // confirmed by a double click inside it, else by Enter
    QRect captured;     // what the bitmap holds
};

std::vector<Selection> SelectionsOn(const std::vector<Monitor>& monitors) {
    std::vector<Selection> selections;
    for (const Monitor& m : monitors) {
        const QPoint o = m.pixels.topLeft(), end = m.pixels.bottomRight();
        const QScreen* screen = QtScreenNamed(m.name);
        // The handle's reach depends on the device pixel ratio of the monitor's QScreen, with 1
        // used when no screen of that name is found.
        const int reach = Scaled(2, screen ? screen->devicePixelRatio() : 1);
        const QPoint corner = o + QPoint(500, 400) + QPoint(reach, reach);
        selections.push_back({m.name + " inside",
                              o + QPoint(37, 53),
                              o + QPoint(437, 253),
                              {},
                              0,
                              true,
                              QRect(o + QPoint(37, 53), o + QPoint(437, 253))});
        // `end` is the monitor's last pixel, and both corners are inclusive, so 301x201 pixels are
        // captured.
        selections.push_back({m.name + " up to its corner",
                              end - QPoint(300, 200),
                              end,
                              {},
                              0,
                              false,
                              QRect(end - QPoint(300, 200), end)});
        selections.push_back({m.name + " resized by its handle", o + QPoint(200, 200),
                              o + QPoint(500, 400), QPoint(40, 30), 0, false,
                              QRect(o + QPoint(200, 200), corner + QPoint(40, 30))});
    }
    // Across the boundary between the two monitors, and below the shorter one, where no monitor
    // shows anything.
    const QRect a = monitors[0].pixels, b = monitors[1].pixels;
    // Whichever monitor starts right after the other's last column gives the boundary. The
    // selection runs 150 pixels to each side, down to row 1060, and the shorter monitor shows
    // black there.
    const int boundary = a.left() == b.right() + 1 ? a.left() : b.left();
    selections.push_back({"across the monitors",
                          QPoint(boundary - 150, 900),
                          QPoint(boundary + 150, 1060),
                          {},
                          0,
                          false,
                          QRect(QPoint(boundary - 150, 900), QPoint(boundary + 150, 1060))});
    // Each nudge moves the whole selection, so after five of them it spans (-3,-2) to (97,98). The
    // capture is clipped to the desktop, giving (0,0) to (97,98).
    selections.push_back({"pushed past the desktop's corner",
                          QPoint(2, 3),
                          QPoint(102, 103),
                          {},
                          5,
                          false,
                          QRect(QPoint(0, 0), QPoint(97, 98))});
    return selections;
}

TEST_F(Screens, SelectionsAreCapturedExactlyInDevicePixels) {
    for (const Selection& s : SelectionsOn(monitors)) {
        SCOPED_TRACE(s.name);
        OpenOverlay(s.from);
        // The button goes down at `from`, where OpenOverlay left the pointer.
        Xdotool("mousedown 1");
        ASSERT_TRUE(Eventually([&] { return state.dragging; }));
        Xdotool("mousemove --sync " + At(s.to));
        ASSERT_TRUE(Eventually([&] {
            // The selection's right and bottom are inclusive device pixels equal to the pointer's
            // position.
            return state.selection.right == s.to.x() && state.selection.bottom == s.to.y();
        }));
        Xdotool("mouseup 1");
        ASSERT_TRUE(Eventually([&] { return PhaseOf(state) == SelectionPhase::kFixed; }));
        EXPECT_EQ(state.selection, (Rect{s.from.x(), s.from.y(), s.to.x(), s.to.y()}));

        if (!s.handleDrag.isNull()) {
            // The handle is hit exactly where it is drawn, however large the screen's scale
            // makes it.
            const QPoint corner = s.captured.bottomRight() - s.handleDrag;
            Xdotool("mousemove --sync " + At(corner));
            ASSERT_TRUE(Eventually([&] { return state.pointer == Pointer::kSizeNwse; }));
            const QRgb frame = qRgb(RedOf(kFrame), GreenOf(kFrame), BlueOf(kFrame));
            // The frame colour must reach exactly that corner pixel, and the pixel diagonally
            // beyond it must differ, so the drawn handle ends where hits stop.
            EXPECT_TRUE(Eventually(
                [&] { return ShownPixels(QRect(corner, QSize(1, 1))).pixel(0, 0) == frame; }));
            EXPECT_NE(ShownPixels(QRect(corner + QPoint(1, 1), QSize(1, 1))).pixel(0, 0), frame);
            // One xdotool call presses, moves with --sync and releases, moving the handle by
            // handleDrag.
            Xdotool("mousedown 1 mousemove --sync " + At(s.captured.bottomRight()) + " mouseup 1");
            ASSERT_TRUE(Eventually(
                [&] { return !state.dragging && state.selection.right == s.captured.right(); }));
        }
        for (int i = 0; i < s.nudges; ++i) Xdotool("key Left Up");
        // Only the left edge is checked. With no nudges this is simply the unchanged left.
        ASSERT_TRUE(Eventually([&] { return state.selection.left == s.from.x() - s.nudges; }));

        if (s.doubleClick) {
            // Two clicks 80 ms apart at the selection's centre count as a double click.
            Xdotool("mousemove --sync " + At(s.captured.center()) +
                    " click --repeat 2 --delay 80 1");
        } else {
            Xdotool("key Return");
        }
        ASSERT_TRUE(Eventually([&] { return overlay->Ended(); }));
        // The capture must end with result 1 after either way of confirming.
        EXPECT_EQ(state.captureResult, 1);
        const Bytes& bmp = state.capturedBmp;
        // The saved bytes are decoded as BMP and converted to RGB32, the format PatternOver
        // builds, so pixel values compare exactly.
        const QImage bitmap = QImage::fromData(bmp.data(), int(bmp.size()), "BMP")
                                  .convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(bitmap.size(), s.captured.size());
        EXPECT_EQ(Mismatches(bitmap, PatternOver(s.captured, rects)), 0);
        overlay.reset();
    }
}

}  // namespace
}  // namespace vt::test
