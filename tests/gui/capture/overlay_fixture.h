#pragma once
// A SelectionOverlay over a synthetic frozen desktop, driven by Qt mouse and key events.

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <memory>

#include "capture/capture_state.h"
#include "capture/selection_overlay.h"
#include "platform/qt/clipboard_qt.h"
#include "platform/qt/screen_grab.h"

namespace vt::test {

inline constexpr QSize kScreenSize{1920, 1080};
// Blocks of plain black and plain white on the synthetic screen.
inline constexpr QRect kBlackBlock{400, 400, 50, 50};
inline constexpr QRect kWhiteBlock{500, 400, 50, 50};

// Every pixel tells its position (red x, green y, blue the 256-pixel block), except the two
// plain blocks.
QImage SyntheticScreen(QSize size = kScreenSize);

// The desktop as the platform's screen source reads it, its pixels replaced by SyntheticScreen.
DesktopCopy SyntheticDesktop();

// A window of the overlay that StartCapture shows, or null.
QWidget* ShownOverlay();

inline Colour ColourAt(const QImage& image, QPoint p) {
    const QRgb pixel = image.pixel(p);
    return Rgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

class OverlayTest : public testing::Test {
  protected:
    static constexpr Colour kFrame = Rgb(255, 0, 255);
    static constexpr Colour kInfoFrame = Rgb(0, 255, 0);
    static constexpr Colour kInfoText = Rgb(0, 0, 255);

    void SetUp() override;
    void TearDown() override;

    void Press(int x, int y);
    // A drag move while the left button is held, otherwise a plain pointer move.
    void MoveTo(int x, int y);
    void Release(int x, int y);
    void Drag(QPoint from, QPoint to);
    void RightClick(int x, int y);
    // A click followed by a second one that Qt turns into a double click.
    void DoubleClick(int x, int y);
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    SelectionPhase Phase() const { return PhaseOf(state); }
    // The overlay's window on the one screen of these tests, and its tips panel.
    QWidget& Window() const { return *overlay->Windows().front(); }
    QWidget& Panel() const;

    CaptureState state;
    DesktopCopy desktop = SyntheticDesktop();
    const QImage screen = desktop.pixels;
    QtClipboard clipboard;
    std::unique_ptr<SelectionOverlay> overlay;
};

}  // namespace vt::test
