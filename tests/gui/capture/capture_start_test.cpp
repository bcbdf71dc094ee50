// StartCapture end to end: settings, cancel, confirm, the pointer in the frozen screen, one
// capture at a time, and the captures that cannot start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "capture/selection_overlay.h"
#include "capture/start_capture.h"
#include "overlay_fixture.h"
#include "platform/qt/clipboard_qt.h"
#include "text/codepage.h"

namespace vt {
namespace {

using test::ShownOverlay;

// Runs StartCapture and, as soon as the overlay shows, `during` on its window.
int Capture(const std::function<void(QWidget&)>& during, bool captureCursor = false,
            std::optional<Colour> frameColour = std::nullopt) {
    // ran proves the zero-delay timer fired while StartCapture was running, which means the
    // overlay was looked up during the capture. The ASSERT in the lambda only leaves the lambda.
    bool ran = false;
    QTimer::singleShot(0, [&] {
        QWidget* overlay = ShownOverlay();
        ASSERT_NE(overlay, nullptr);
        ran = true;
        during(*overlay);
    });
    // The last two arguments become the info box's frame and text colours, as the next test reads
    // back.
    const int result = StartCapture(captureCursor, frameColour, Rgb(1, 2, 3), Rgb(4, 5, 6));
    EXPECT_TRUE(ran);
    return result;
}

void Escape(QWidget& overlay) {
    QTest::keyClick(&overlay, Qt::Key_Escape);
}

// A missing frame colour gives 0x0082640A. An explicit Colour{0} is kept as 0, so zero is a colour
// and not "unset".
TEST(StartCapture, CancelReturnsZeroAndSetsTheColours) {
    EXPECT_EQ(Capture(Escape), 0);
    const CaptureState& state = TheCaptureState();
    EXPECT_EQ(state.frameColour, 0x0082640Au);
    EXPECT_EQ(state.infoFrameColour, Rgb(1, 2, 3));
    EXPECT_EQ(state.infoTextColour, Rgb(4, 5, 6));
    EXPECT_FALSE(state.drawCursor);

    EXPECT_EQ(Capture(Escape, false, Colour{0}), 0);
    EXPECT_EQ(TheCaptureState().frameColour, 0u);
}

// The drag from (100,50) to (300,200) is inclusive, giving 201x151. The BMP is 54 header bytes
// plus 4 per pixel: 54 + 4*30351 = 121458. The double click at (150,100) lies inside the selection
// and confirms it.
TEST(StartCapture, ConfirmReturnsOneAndHandsThePictureOverWithoutTheClipboard) {
    QtClipboard clipboard;
    clipboard.SetText(Utf8ToCp936("用户自己复制的文字 ©"));
    const int result = Capture([](QWidget& overlay) {
        EXPECT_EQ(overlay.geometry(), QRect(0, 0, 1920, 1080));
        QWindow* window = overlay.windowHandle();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
        QTest::mouseMove(window, QPoint(300, 200));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    });
    EXPECT_EQ(result, 1);
    const Bytes bmp = TakeCapturedBmp();
    EXPECT_EQ(bmp.size(), 54u + 4u * 201 * 151);
    EXPECT_EQ(QImage::fromData(bmp.data(), int(bmp.size()), "BMP").size(), QSize(201, 151));
    // A second take returns nothing, so the picture is handed over once and then cleared.
    EXPECT_TRUE(TakeCapturedBmp().empty());  // handed over once
    // The user's CP936 clipboard text survives the capture unchanged.
    EXPECT_EQ(Cp936ToUtf8(clipboard.GetText()), "用户自己复制的文字 ©");

    // A cancel after a confirmed capture leaves nothing to take.
    EXPECT_EQ(Capture(Escape), 0);
    EXPECT_TRUE(TakeCapturedBmp().empty());
}

TEST(StartCapture, PointerIsInTheFrozenScreenOnlyWhenAsked) {
    const QPoint pointer(600, 400);
    QCursor::setPos(pointer);
    QTest::qWait(50);
    // The 100x100 square from (550,350) to (649,449), centred on the pointer.
    const QRect around(pointer - QPoint(50, 50), QSize(100, 100));
    QImage with, without;
    Capture([&](QWidget& overlay) {
        without = overlay.grab(around).toImage();
        Escape(overlay);
    });
    Capture(
        [&](QWidget& overlay) {
            with = overlay.grab(around).toImage();
            Escape(overlay);
        },
        true);
    const CaptureState& state = TheCaptureState();
    EXPECT_TRUE(state.drawCursor);
    ASSERT_FALSE(with.isNull());
    // The pointer's image, its hot spot on the pointer position, is the only difference.
    const QRect image(QPoint(state.cursorSnapshot.position.x - state.cursorSnapshot.hotSpot.x,
                             state.cursorSnapshot.position.y - state.cursorSnapshot.hotSpot.y),
                      QSize(state.cursorSnapshot.size.width, state.cursorSnapshot.size.height));
    EXPECT_EQ(state.cursorSnapshot.position, (Point{pointer.x(), pointer.y()}));
    int differing = 0;
    for (int y = 0; y < around.height(); ++y) {
        for (int x = 0; x < around.width(); ++x) {
            const bool differs = with.pixel(x, y) != without.pixel(x, y);
            differing += differs;
            // Grab coordinates are shifted by around's top-left back into overlay coordinates
            // before the containment test.
            EXPECT_FALSE(differs && !image.contains(around.topLeft() + QPoint(x, y)))
                << x << "," << y;
        }
    }
    // More than 10 differing pixels, so the pointer was actually drawn and the loop did not pass
    // on two equal pictures.
    EXPECT_GT(differing, 10);
}

// A StartCapture called from inside a running capture returns 0 at once, and the outer capture is
// then cancelled.
TEST(StartCapture, OneCaptureAtATime) {
    int nested = -1;
    Capture([&](QWidget& overlay) {
        nested = StartCapture(false, std::nullopt, 0, 0);
        Escape(overlay);
    });
    EXPECT_EQ(nested, 0);
}

}  // namespace
}  // namespace vt
