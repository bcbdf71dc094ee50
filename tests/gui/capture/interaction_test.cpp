// The selection overlay's behaviour under real Qt mouse and key events: drawing, zones and
// pointers, moving and resizing, nudging, dropping, confirming and the tips panel's moves.
#include <QEnterEvent>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include "capture/tips_panel.h"
#include "overlay_fixture.h"

namespace vt::test {
namespace {

// The rectangle FixSelection expects after dragging from (100, 50) to (300, 200); both corners are
// inclusive.
constexpr Rect kSelection{100, 50, 300, 200};

class Interaction : public OverlayTest {
  protected:
    // Its ASSERTs end only this helper on failure, not the calling test, as with any gtest fatal
    // assertion in a void helper.
    void FixSelection() {
        Drag({100, 50}, {300, 200});
        ASSERT_EQ(Phase(), SelectionPhase::kFixed);
        ASSERT_EQ(state.selection, kSelection);
    }

    // The captured picture, decoded from its BMP file bytes.
    QImage CapturedPicture() {
        // capturedBmp holds a whole BMP file; converting the decoded image to Format_RGB32 puts it
        // in one fixed format before it is compared with parts of screen.
        return QImage::fromData(state.capturedBmp.data(), int(state.capturedBmp.size()), "BMP")
            .convertToFormat(QImage::Format_RGB32);
    }
};

// A press enters kDrawing and the release fixes the rectangle with its corners sorted, whichever
// way the drag went; a press and release on one point fixes a one-pixel rectangle.
TEST_F(Interaction, DragAndReleaseFixesTheNormalisedRectangle) {
    struct Case {
        QPoint from, to;
        Rect fixed;
    };
    const Case cases[] = {
        {{100, 50}, {300, 200}, {100, 50, 300, 200}},
        {{300, 200}, {100, 50}, {100, 50, 300, 200}},
        {{300, 50}, {100, 200}, {100, 50, 300, 200}},
        {{700, 300}, {700, 300}, {700, 300, 700, 300}},  // a click fixes one pixel
    };
    for (const Case& c : cases) {
        MoveTo(c.from.x(), c.from.y());
        Press(c.from.x(), c.from.y());
        EXPECT_EQ(Phase(), SelectionPhase::kDrawing);
        MoveTo(c.to.x(), c.to.y());
        Release(c.to.x(), c.to.y());
        EXPECT_EQ(Phase(), SelectionPhase::kFixed);
        EXPECT_EQ(state.selection, c.fixed);
        // From kFixed a right-click drops the selection but leaves the overlay open, so the loop
        // can draw again.
        RightClick(c.to.x(), c.to.y());  // back to Idle for the next case
        ASSERT_EQ(Phase(), SelectionPhase::kIdle);
        ASSERT_FALSE(overlay->Ended());
    }
}

// On the fixed {100, 50, 300, 200} handles win over edges and edges over the interior: the top
// edge row reaches x = 297 and handle 2 starts at 298, while (99, 125) lies in handle 3 (98–102,
// 123–127) though outside the rectangle, and (99, 130) gets the overlay arrow.
TEST_F(Interaction, ZonesShowTheirPointers) {
    FixSelection();
    struct Case {
        QPoint at;
        Pointer pointer;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {{150, 50}, Pointer::kSizeNs, Qt::SizeVerCursor},       // top edge
        {{150, 51}, Pointer::kSizeAll, Qt::SizeAllCursor},      // interior
        {{150, 49}, Pointer::kOverlayArrow, Qt::BitmapCursor},  // outside
        {{297, 50}, Pointer::kSizeNs, Qt::SizeVerCursor},       // edge ends at right - 2
        {{298, 50}, Pointer::kSizeNesw, Qt::SizeBDiagCursor},   // handle 2
        {{98, 48}, Pointer::kSizeNwse, Qt::SizeFDiagCursor},    // handle 0
        {{302, 202}, Pointer::kSizeNwse, Qt::SizeFDiagCursor},  // handle 7
        {{200, 48}, Pointer::kSizeNs, Qt::SizeVerCursor},       // handle 1
        {{99, 125}, Pointer::kSizeWe, Qt::SizeHorCursor},       // handle 3
        {{100, 197}, Pointer::kSizeWe, Qt::SizeHorCursor},      // left edge
        {{100, 198}, Pointer::kSizeNesw, Qt::SizeBDiagCursor},  // handle 5
        {{99, 130}, Pointer::kOverlayArrow, Qt::BitmapCursor},
        {{300, 100}, Pointer::kSizeWe, Qt::SizeHorCursor},  // right edge
        {{250, 200}, Pointer::kSizeNs, Qt::SizeVerCursor},  // bottom edge
    };
    for (const Case& c : cases) {
        MoveTo(c.at.x(), c.at.y());
        EXPECT_EQ(state.pointer, c.pointer) << c.at.x() << "," << c.at.y();
        // The overlay arrow is a custom cursor, hence Qt::BitmapCursor; the other pointers map to
        // Qt's standard sizing shapes.
        EXPECT_EQ(Window().cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
    }
}

// The interior moves the whole rectangle by the pointer's offset; a handle or edge moves only its
// own sides, then the result is normalised: the left side dragged to 350 passes the right at 300,
// giving {300, 50, 350, 200}. An edge ignores the other axis, so the bottom edge dragged by (-20,
// +30) only moves the bottom to 230.
TEST_F(Interaction, DraggingAZoneMovesOrResizes) {
    struct Case {
        QPoint press, to;
        Rect result;
    };
    const Case cases[] = {
        {{150, 100}, {160, 90}, {110, 40, 310, 190}},   // interior: move
        {{100, 125}, {350, 125}, {300, 50, 350, 200}},  // left handle across the right edge
        {{100, 50}, {400, 260}, {300, 200, 400, 260}},  // top-left corner across both
        {{200, 200}, {180, 230}, {100, 50, 300, 230}},  // bottom edge: only the bottom follows
        {{300, 200}, {320, 230}, {100, 50, 320, 230}},  // bottom-right corner
        {{150, 50}, {170, 30}, {100, 30, 300, 200}},    // top edge
        {{300, 50}, {350, 20}, {100, 20, 350, 200}},    // top-right corner
        {{300, 100}, {250, 90}, {100, 50, 250, 200}},   // right edge
        {{100, 200}, {60, 260}, {60, 50, 300, 260}},    // bottom-left corner
        {{500, 500}, {600, 600}, kSelection},           // outside every zone: nothing
    };
    for (const Case& c : cases) {
        FixSelection();
        MoveTo(c.press.x(), c.press.y());
        Press(c.press.x(), c.press.y());
        MoveTo(c.to.x(), c.to.y());
        Release(c.to.x(), c.to.y());
        EXPECT_EQ(state.selection, c.result) << c.press.x() << "," << c.press.y();
        EXPECT_EQ(Phase(), SelectionPhase::kFixed);
        RightClick(c.to.x(), c.to.y());
    }
}

// {-5, -5, -5, -5} is the selection Open leaves; in kIdle the arrows do not touch it.
TEST_F(Interaction, ArrowKeysNudgeByOnePixelEvenPastTheEdge) {
    Key(Qt::Key_Left);  // Idle: nothing to move
    EXPECT_EQ(state.selection, (Rect{-5, -5, -5, -5}));

    FixSelection();
    const std::pair<Qt::Key, Rect> cases[] = {
        {Qt::Key_Left, {99, 50, 299, 200}},
        {Qt::Key_Up, {99, 49, 299, 199}},
        {Qt::Key_Right, {100, 49, 300, 199}},
        {Qt::Key_Down, {100, 50, 300, 200}},
    };
    // Each arrow moves the whole rectangle by one pixel; the four cases bring it back to where it
    // began.
    for (const auto& [key, result] : cases) {
        Key(key, Qt::ControlModifier);  // modifiers do not matter to the arrows
        EXPECT_EQ(state.selection, result);
    }
    // A right-click outside the selection drops it to kIdle before a new one is drawn.
    RightClick(10, 500);
    Drag({1, 1}, {11, 11});
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Left);
    // Three Left presses take {1, 1, 11, 11} to a left side of -2, past the screen's edge, and the
    // selection stays fixed.
    EXPECT_EQ(state.selection, (Rect{-2, 1, 8, 11}));
    EXPECT_EQ(Phase(), SelectionPhase::kFixed);
}

// A right-click mid-drag returns to kIdle and sets resetPending, so the pending left release is
// swallowed instead of fixing a rectangle; that release clears the flag and leaves selection {-1,
// -1, -1, -1} and a picture with no frame.
TEST_F(Interaction, RightClickWhileDrawingDropsAndTheReleaseFixesNothing) {
    MoveTo(100, 100);
    Press(100, 100);
    MoveTo(200, 200);
    RightClick(200, 200);
    EXPECT_EQ(Phase(), SelectionPhase::kIdle);
    EXPECT_TRUE(state.resetPending);
    EXPECT_FALSE(overlay->Ended());
    Release(210, 210);
    EXPECT_EQ(Phase(), SelectionPhase::kIdle);
    EXPECT_FALSE(state.resetPending);
    EXPECT_EQ(state.selection, (Rect{-1, -1, -1, -1}));
    EXPECT_EQ(overlay->Picture(), screen);  // plain frozen screen, no frame remnants
    EXPECT_FALSE(overlay->Ended());
}

// A release whose press the overlay never saw fixes nothing and draws nothing.
TEST_F(Interaction, ReleaseWithoutPressFixesNothing) {
    Release(500, 500);  // the press happened before the overlay was there
    EXPECT_EQ(Phase(), SelectionPhase::kIdle);
    EXPECT_EQ(overlay->Picture(), screen);
}

// Escape during a move drops the selection, and the later release does not fix it again.
TEST_F(Interaction, EscapeWhileAdjustingDropsAndTheReleaseFixesNothing) {
    FixSelection();
    MoveTo(150, 100);
    Press(150, 100);
    MoveTo(170, 120);
    Key(Qt::Key_Escape);
    EXPECT_EQ(Phase(), SelectionPhase::kIdle);
    Release(170, 120);
    EXPECT_EQ(Phase(), SelectionPhase::kIdle);
    EXPECT_FALSE(overlay->Ended());
}

enum class Action { kEscape, kCtrlEscape, kDelete, kEnter, kRightClick, kCloseRequest };

// phase is read only when ended is false.
struct EndCase {
    Action action;
    bool fixedFirst;
    SelectionPhase phase;  // afterwards, when the overlay stays open
    bool ended;
};

// Runs one action, from kIdle or from a freshly fixed selection, and compares the outcome with its
// EndCase row.
class EndingActions : public Interaction, public testing::WithParamInterface<EndCase> {
  protected:
    void Perform(Action action) {
        switch (action) {
            case Action::kEscape:
                Key(Qt::Key_Escape);
                break;
            case Action::kCtrlEscape:
                Key(Qt::Key_Escape, Qt::ControlModifier);
                break;
            case Action::kDelete:
                Key(Qt::Key_Delete);
                break;
            case Action::kEnter:
                Key(Qt::Key_Return);
                break;
            case Action::kRightClick:
                RightClick(600, 600);
                break;
            case Action::kCloseRequest:
                // A close request on the window; the overlay may refuse it, as the Fixed rows
                // show.
                Window().close();
                break;
        }
    }
};

// None of these actions captures, so captureResult stays 0 in every row; the window stays visible
// exactly while the overlay is open.
TEST_P(EndingActions, DropOrCloseAsTheStateTableSays) {
    const EndCase& c = GetParam();
    if (c.fixedFirst) FixSelection();
    Perform(c.action);
    EXPECT_EQ(overlay->Ended(), c.ended);
    EXPECT_EQ(Window().isVisible(), !c.ended);
    if (!c.ended) {
        EXPECT_EQ(Phase(), c.phase);
    }
    EXPECT_EQ(state.captureResult, 0);
}

// In kIdle, Escape, a right-click and a close request end the overlay; Ctrl+Escape, Delete and
// Return leave it open and idle.
INSTANTIATE_TEST_SUITE_P(
    Idle, EndingActions,
    testing::Values(EndCase{Action::kEscape, false, SelectionPhase::kIdle, true},
                    EndCase{Action::kCtrlEscape, false, SelectionPhase::kIdle, false},
                    EndCase{Action::kDelete, false, SelectionPhase::kIdle, false},
                    EndCase{Action::kEnter, false, SelectionPhase::kIdle, false},
                    EndCase{Action::kRightClick, false, SelectionPhase::kIdle, true},
                    EndCase{Action::kCloseRequest, false, SelectionPhase::kIdle, true}));

// With a fixed selection no action here ends the overlay: Escape, Delete, a right-click and a
// close request only drop the selection, and Ctrl+Escape keeps it. Return is absent because in
// kFixed it captures.
INSTANTIATE_TEST_SUITE_P(
    Fixed, EndingActions,
    testing::Values(EndCase{Action::kEscape, true, SelectionPhase::kIdle, false},
                    EndCase{Action::kCtrlEscape, true, SelectionPhase::kFixed, false},
                    EndCase{Action::kDelete, true, SelectionPhase::kIdle, false},
                    EndCase{Action::kRightClick, true, SelectionPhase::kIdle, false},
                    EndCase{Action::kCloseRequest, true, SelectionPhase::kIdle, false}));

// close() returns whether the window closed: the first request while a selection is fixed is
// refused and drops the selection, the second ends the overlay with result 0.
TEST_F(Interaction, SecondCloseRequestClosesWithoutResult) {
    FixSelection();
    EXPECT_FALSE(Window().close());
    EXPECT_FALSE(overlay->Ended());
    EXPECT_TRUE(Window().close());
    EXPECT_TRUE(overlay->Ended());
    EXPECT_EQ(state.captureResult, 0);
}

// A double-click outside the selection is ignored; inside, it captures. The inclusive bounds make
// the copy 300 - 100 + 1 = 201 wide and 200 - 50 + 1 = 151 high.
TEST_F(Interaction, DoubleClickOutsideDoesNothingInsideCaptures) {
    FixSelection();
    DoubleClick(400, 400);
    EXPECT_FALSE(overlay->Ended());
    EXPECT_EQ(Phase(), SelectionPhase::kFixed);

    DoubleClick(150, 100);
    EXPECT_TRUE(overlay->Ended());
    EXPECT_EQ(state.captureResult, 1);
    EXPECT_EQ(CapturedPicture(), screen.copy(100, 50, 201, 151));
}

// Key_Enter confirms like Key_Return, ending with result 1 and the same pixels.
TEST_F(Interaction, EnterCapturesWhatADoubleClickWould) {
    FixSelection();
    Key(Qt::Key_Enter);
    EXPECT_TRUE(overlay->Ended());
    EXPECT_EQ(state.captureResult, 1);
    EXPECT_EQ(CapturedPicture(), screen.copy(100, 50, 201, 151));
}

// Drawn as {2, 3, 62, 63} and nudged 12 left and 13 up to {-10, -10, 50, 50}; the capture keeps
// only (0, 0) to (50, 50), 51 pixels square.
TEST_F(Interaction, SelectionBeyondTheScreenIsClipped) {
    Drag({2, 3}, {62, 63});
    for (int i = 0; i < 12; ++i) Key(Qt::Key_Left);
    for (int i = 0; i < 13; ++i) Key(Qt::Key_Up);
    ASSERT_EQ(state.selection, (Rect{-10, -10, 50, 50}));
    DoubleClick(20, 20);
    EXPECT_EQ(state.captureResult, 1);
    EXPECT_EQ(CapturedPicture(), screen.copy(0, 0, 51, 51));
}

// Ten Left presses take {1, 1, 5, 5} to {-9, 1, -5, 5}, wholly at negative x; confirming then ends
// the overlay with result 0 and no BMP.
TEST_F(Interaction, SelectionEntirelyOffTheScreenIsACancelledCapture) {
    Drag({1, 1}, {5, 5});
    for (int i = 0; i < 10; ++i) Key(Qt::Key_Left);
    Key(Qt::Key_Return);
    EXPECT_TRUE(overlay->Ended());
    EXPECT_EQ(state.captureResult, 0);
    EXPECT_TRUE(state.capturedBmp.empty());  // nothing goes to the recognition
}

// The first click of the double-click fixes the one-pixel selection at (700, 300), and the second,
// inside it, captures 1 × 1 pixels.
TEST_F(Interaction, ClickThenDoubleClickCapturesOnePixel) {
    MoveTo(700, 300);
    DoubleClick(700, 300);
    EXPECT_EQ(state.captureResult, 1);
    EXPECT_EQ(CapturedPicture(), screen.copy(700, 300, 1, 1));
}

// The 172 × 146 panel starts at (10, 10); a pointer over it sends it to the far right, 1920 - 172
// - 8 = 1740, and a pointer near that side sends it back to x = 8, its top staying at 10.
TEST_F(Interaction, PanelMovesAwayFromThePointer) {
    EXPECT_EQ(Panel().geometry(), QRect(10, 10, 172, 146));
    MoveTo(50, 50);
    EXPECT_EQ(Panel().pos(), QPoint(1920 - 172 - 8, 10));
    MoveTo(1800, 50);
    EXPECT_EQ(Panel().pos(), QPoint(8, 10));
}

// Open resets the preset selection and result, covers the 1920 × 1080 screen and slides the panel
// down in 5-pixel moves from a top of -160 to 10, 35 moves in all.
TEST(OverlayWindow, CoversTheScreenAndSlidesThePanelIn) {
    CaptureState state;
    QtClipboard clipboard;
    SelectionOverlay overlay(state, SyntheticDesktop(), clipboard);
    ASSERT_EQ(overlay.Windows().size(), 1u);
    QWidget& window = *overlay.Windows().front();
    QWidget* panel = window.findChild<QWidget*>(QStringLiteral("图片框1"));
    ASSERT_NE(panel, nullptr);

    struct MoveRecorder : QObject {
        std::vector<int> tops;
        // Records each Move's new top and returns false, so the panel still handles the event.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Move)
                tops.push_back(static_cast<QMoveEvent*>(event)->pos().y());
            return false;
        }
    } recorder;
    panel->installEventFilter(&recorder);
    // Values Open must overwrite: it leaves selection {-5, -5, -5, -5} and captureResult 0.
    state.selection = {1, 2, 3, 4};
    state.captureResult = 1;
    overlay.Open();

    EXPECT_EQ(window.geometry(), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(overlay.Picture().size(), QSize(1920, 1080));
    EXPECT_EQ(state.selection, (Rect{-5, -5, -5, -5}));
    EXPECT_EQ(state.captureResult, 0);
    std::vector<int> expected;
    for (int top = -160; top <= 10; top += 5) expected.push_back(top);
    EXPECT_EQ(recorder.tops, expected);
    EXPECT_TRUE(panel->isVisible());
}

// A screen left of the primary, at negative desktop coordinates, as platforms other than X11
// place it (run with screens_negative.json).
TEST(TwoScreens, SelectionsKeepTheirDesktopPixelsLeftOfThePrimary) {
    // Needs a second screen, as with the screens_negative.json configuration; otherwise the test
    // is skipped.
    if (QGuiApplication::screens().size() < 2) GTEST_SKIP() << "runs with two screens";
    std::optional<DesktopCopy> desktop = PlatformScreenSource()->Grab();
    ASSERT_TRUE(desktop);
    ASSERT_EQ(desktop->origin, QPoint(-1280, 0));
    // The grabbed pixels are replaced by a synthetic picture of the same size, so the expected
    // capture is known.
    desktop->pixels = SyntheticScreen(desktop->pixels.size());
    struct Case {
        QPoint press, release;  // in the left screen's window
        Rect selection;
    };
    // Positions are local to the left window, whose desktop origin is x = -1280: (100, 100) maps
    // to (-1180, 100). The second drag ends at x = 1480, beyond that window's 1280 columns, and so
    // reaches x = 200 on the primary.
    const Case cases[] = {
        {{100, 100}, {400, 300}, {-1180, 100, -880, 300}},
        {{1180, 900}, {1480, 1000}, {-100, 900, 200, 1000}},  // on into the primary screen
    };
    for (const Case& c : cases) {
        CaptureState state;
        QtClipboard clipboard;
        SelectionOverlay overlay(state, *desktop, clipboard);
        overlay.Open();
        const auto& windows = overlay.Windows();
        // Windows are found by the left side of their pixel rectangle, not by their order.
        const auto left = std::find_if(windows.begin(), windows.end(),
                                       [](const auto& w) { return w->Pixels().left == -1280; });
        ASSERT_NE(left, windows.end());
        QWindow* window = (*left)->windowHandle();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QTest::mouseMove(window, c.press);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, c.press);
        QTest::mouseMove(window, c.release);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, c.release);
        EXPECT_EQ(state.selection, c.selection);
        QTest::keyClick(left->get(), Qt::Key_Return);
        EXPECT_EQ(state.captureResult, 1);
        // A QRect built from two corners includes both, like Rect; translating by -origin turns
        // desktop coordinates into indices into desktop->pixels, so -1180 becomes 100.
        const QRect framed(QPoint(c.selection.left, c.selection.top),
                           QPoint(c.selection.right, c.selection.bottom));
        const Bytes& bmp = state.capturedBmp;
        EXPECT_EQ(QImage::fromData(bmp.data(), int(bmp.size()), "BMP")
                      .convertToFormat(QImage::Format_RGB32),
                  desktop->pixels.copy(framed.translated(-desktop->origin)));
    }
}

// Where the frozen desktop could not tell where the pointer is (Wayland), the window that appears
// under it tells: the tips panel goes to that screen. A window entered where the pointer already
// was changes nothing.
TEST(TwoScreens, TheTipsPanelGoesToTheScreenTheWindowsFindThePointerOn) {
    if (QGuiApplication::screens().size() < 2) GTEST_SKIP() << "runs with two screens";
    std::optional<DesktopCopy> desktop = PlatformScreenSource()->Grab();
    ASSERT_TRUE(desktop);
    // The copy places the pointer at (100, 100), on the primary, so the panel first goes to the
    // primary's window.
    desktop->pointer = QPoint(100, 100);  // on the primary screen, as far as the copy knows
    CaptureState state;
    QtClipboard clipboard;
    SelectionOverlay overlay(state, *desktop, clipboard);
    overlay.Open();
    const auto& windows = overlay.Windows();
    const auto windowAt = [&](int left) {
        return std::find_if(windows.begin(), windows.end(),
                            [left](const auto& w) { return w->Pixels().left == left; })
            ->get();
    };
    OverlayWindow* primary = windowAt(0);
    OverlayWindow* left = windowAt(-1280);
    ASSERT_EQ(overlay.Panel().parentWidget(), primary);

    // Sends a synthetic enter event carrying the local, scene and global positions, as a window
    // appearing under the pointer receives.
    const auto enter = [](OverlayWindow* window, QPointF at) {
        QEnterEvent event(at, at, window->mapToGlobal(at));
        QCoreApplication::sendEvent(window->windowHandle(), &event);
    };
    // Entering the window the panel already sits on leaves it there.
    enter(primary, QPointF(100, 100));
    EXPECT_EQ(overlay.Panel().parentWidget(), primary);
    // Entering the left window moves the panel to it, without touching the selection or ending the
    // overlay.
    enter(left, QPointF(600, 500));
    EXPECT_EQ(overlay.Panel().parentWidget(), left);
    EXPECT_EQ(PhaseOf(state), SelectionPhase::kIdle);
    EXPECT_FALSE(overlay.Ended());
}

}  // namespace
}  // namespace vt::test
