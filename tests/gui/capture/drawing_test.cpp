// The overlay's and the tips panel's pictures, pixel by pixel, and what the window shows.
#include <algorithm>

#include <QPainter>
#include <QScreen>
#include <QTest>

#include "capture/overlay_canvas.h"
#include "capture/overlay_content.h"
#include "capture/panel_painter.h"
#include "capture/tips_panel.h"
#include "overlay_fixture.h"

namespace vt::test {
namespace {

// Fills each inclusive rectangle with the colour and drops pixels outside the image. The image is
// taken by value, so setPixel detaches the copy and the caller's image is untouched.
QImage WithSquares(QImage image, const std::vector<QRect>& squares, Colour colour) {
    const QRgb rgb = qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour));
    for (const QRect& r : squares) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                if (image.rect().contains(x, y)) image.setPixel(x, y, rgb);
            }
        }
    }
    return image;
}

// The one-pixel outline of the inclusive rectangle (l, t)..(r, b) as four lines.
std::vector<QRect> OutlineLines(int l, int t, int r, int b) {
    // Corner pixels belong to two lines each. Painting the same colour twice does no harm.
    return {QRect(QPoint(l, t), QPoint(r, t)), QRect(QPoint(l, b), QPoint(r, b)),
            QRect(QPoint(l, t), QPoint(l, b)), QRect(QPoint(r, t), QPoint(r, b))};
}

// Counts the pixels whose ColourAt equals the colour exactly.
int CountColour(const QImage& image, Colour colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += ColourAt(image, {x, y}) == colour;
    }
    return count;
}

class Drawing : public OverlayTest {
  protected:
    // What the window shows, with the tips panel painted over the area it covers.
    QImage Shown() {
        // Pending paint events are processed first, so the grab shows the latest picture.
        QCoreApplication::processEvents();
        QImage shown = Window().screen()->grabWindow(Window().winId()).toImage();
        shown = shown.convertToFormat(QImage::Format_RGB32);
        const QImage& picture = overlay->Picture();
        // The panel is a separate window over the overlay, so its area is overwritten with the
        // overlay picture's own pixels. A match then checks the overlay alone.
        QImage expectedPanelArea = picture.copy(Panel().geometry());
        QPainter(&shown).drawImage(Panel().pos(), expectedPanelArea);
        return shown;
    }

    // Composes the whole picture on a new canvas in one step, the reference that incremental
    // redraws must equal.
    QImage FreshComposition(QPoint pointer, bool overPanel) {
        OverlayCanvas fresh(screen, QPoint(0, 0));
        fresh.Compose(OverlayPictureFor(state, {pointer.x(), pointer.y()}, kLayout, overPanel));
        return fresh.Picture();
    }

    // One 1920x1080 screen at scale 1.
    const DesktopLayout kLayout{{{{0, 0, 1919, 1079}, 1}}};
};

TEST_F(Drawing, FixedSelectionShowsFrameAndHandlesOnly) {
    Drag({100, 50}, {300, 200});
    MoveTo(960, 600);
    std::vector<QRect> marks = OutlineLines(100, 50, 300, 200);
    // Eight 5x5 handles, centred on the corners and the edge midpoints: (100+300)/2 = 200 and
    // (50+200)/2 = 125.
    for (QPoint c : {QPoint(100, 50), QPoint(200, 50), QPoint(300, 50), QPoint(100, 125),
                     QPoint(300, 125), QPoint(100, 200), QPoint(200, 200), QPoint(300, 200)}) {
        marks.push_back(QRect(c - QPoint(2, 2), QSize(5, 5)));
    }
    const QImage expected = WithSquares(screen, marks, kFrame);
    EXPECT_EQ(overlay->Picture(), expected);
    EXPECT_EQ(Shown(), expected);
}

TEST_F(Drawing, InfoBoxFollowsThePointerWhileDragging) {
    struct Case {
        QPoint press, pointer;
        QPoint origin;
    };
    // The box origin is normally the pointer plus (8,-80): (100,100) gives (108,20). Near the
    // top-right edge, (1880,50) gives (1816,58): 64 to the left and 8 below.
    const Case cases[] = {
        {{300, 300}, {100, 100}, {108, 20}},
        {{1500, 300}, {1880, 50}, {1816, 58}},
        {{300, 300}, {600, 600}, {608, 520}},
    };
    for (const Case& c : cases) {
        MoveTo(c.press.x(), c.press.y());
        Press(c.press.x(), c.press.y());
        MoveTo(c.pointer.x() + 1, c.pointer.y() + 1);  // over the panel, which moves away
        MoveTo(c.pointer.x(), c.pointer.y());
        const QImage picture = overlay->Picture();
        const QPoint o = c.origin;
        // The outline runs from o-3 to o+54 (58 pixels) by o-3 to o+74 (78 pixels): 2*58 + 2*78 -
        // 4 shared corners = 264 frame pixels.
        EXPECT_EQ(CountColour(picture, kInfoFrame), 2 * 58 + 2 * 78 - 4) << o.x();
        for (const QRect& line : OutlineLines(o.x() - 3, o.y() - 3, o.x() + 54, o.y() + 74)) {
            EXPECT_EQ(ColourAt(picture, line.topLeft()), kInfoFrame);
            EXPECT_EQ(ColourAt(picture, line.bottomRight()), kInfoFrame);
        }
        // Text in the info text colour inside the outline, first line from the origin's row.
        int textPixels = 0;
        for (int y = o.y(); y < o.y() + 72; ++y) {
            for (int x = o.x(); x < o.x() + 54; ++x)
                textPixels += ColourAt(picture, {x, y}) == kInfoText;
        }
        EXPECT_GT(textPixels, 60);
        EXPECT_EQ(picture, FreshComposition(c.pointer, false));
        Release(c.pointer.x(), c.pointer.y());
        // Releasing and then right-clicking clears the selection before the next case.
        RightClick(c.pointer.x(), c.pointer.y());
    }
}

TEST_F(Drawing, NoInfoBoxOverTheTipsPanel) {
    MoveTo(300, 300);
    Press(300, 300);
    MoveTo(50, 50);
    EXPECT_EQ(CountColour(overlay->Picture(), kInfoFrame), 0);
    EXPECT_GT(CountColour(overlay->Picture(), kFrame), 0);
    // With the pointer at (50,50) over the panel, no info box is drawn, and the panel moves to
    // 1920 - 172 - 8 = 1740.
    EXPECT_EQ(Panel().x(), 1920 - 172 - 8);  // and the panel got out of the way
}

TEST_F(Drawing, OnlyChangedAreasAreRedrawnYetTheWindowShowsTheFullPicture) {
    const QPoint path[] = {{400, 300}, {420, 330},   {380, 700},
                           {250, 200}, {1900, 1000}, {1000, 20}};
    MoveTo(700, 500);
    Press(700, 500);
    for (QPoint p : path) {
        MoveTo(p.x(), p.y());
        // After each move, the incrementally redrawn picture must equal a fresh composition, and
        // the window must show it.
        EXPECT_EQ(overlay->Picture(), FreshComposition(p, false)) << p.x();
        EXPECT_EQ(Shown(), overlay->Picture()) << p.x();
    }
    Release(1000, 20);
    MoveTo(800, 300);  // interior of (700, 20, 1000, 500)
    Press(800, 300);
    MoveTo(300, 700);
    // Dragging from inside moves the selection by (300,700) - (800,300) = (-500,+400):
    // (700,20,1000,500) becomes (200,420,500,900).
    EXPECT_EQ(state.selection, (Rect{200, 420, 500, 900}));
    EXPECT_EQ(Shown(), FreshComposition({300, 700}, false));
    Release(300, 700);
    RightClick(300, 700);
    // A right click after release drops the selection, leaving the plain screen.
    EXPECT_EQ(overlay->Picture(), screen);
    EXPECT_EQ(Shown(), screen);
}

TEST(InfoBox, LinesAndOrigin) {
    struct Case {
        Rect selection;
        Point pointer;
        Point origin;
        std::string corner, size, position;
    };
    // Origins: (999,83) goes below to (1007,91) because 83-80 is too high up, while (1000,84)
    // stays above at (1008,4). x 1850 keeps +8, but 1851 moves to 1851-64 = 1787. Sizes are
    // inclusive on normalised corners, so (300,200,100,50) gives (201,151). Some expected lines
    // end without their closing bracket, and they are compared exactly as written.
    const Case cases[] = {
        {{0, 0, 999, 499}, {100, 100}, {108, 20}, "(0,0)", "(1000,500", "(100,100)"},
        {{0, 0, 998, 499}, {100, 100}, {108, 20}, "(0,0)", "(999,500)", "(100,100)"},
        {{300, 200, 100, 50}, {999, 83}, {1007, 91}, "(100,50)", "(201,151)", "(999,83)"},
        {{-10, -10, 50, 50}, {1000, 84}, {1008, 4}, "(-10,-10)", "(61,61)", "(1000,84"},
        {{5, 5, 5, 5}, {1850, 500}, {1858, 420}, "(5,5)", "(1,1)", "(1850,500"},
        {{5, 5, 5, 5}, {1851, 500}, {1787, 420}, "(5,5)", "(1,1)", "(1851,500"},
    };
    for (const Case& c : cases) {
        const InfoBox box = InfoBoxFor(c.selection, c.pointer, {{0, 0, 1919, 1079}, 1});
        EXPECT_EQ(box.origin, c.origin);
        EXPECT_EQ(box.lines, (std::array<std::string, 6>{"顶点位置", c.corner, "矩形大小", c.size,
                                                         "光标坐标", c.position}));
        // The outline box's right and bottom, origin+55 and +75, lie one past the last outline
        // pixels drawn at o+54 and o+74 in the dragging test.
        EXPECT_EQ(box.outline,
                  (PixelBox{c.origin.x - 3, c.origin.y - 3, c.origin.x + 55, c.origin.y + 75}));
    }
}

// Whatever the numbers, the info box's text keeps a clear pixel between itself and its outline.
TEST(InfoBox, TextKeepsClearOfItsOutline) {
    struct Case {
        Rect selection;
        Point pointer;
        double scale;
    };
    const Case cases[] = {
        {{1781, 1041, 1900, 1070}, {1781, 251}, 1},  // "(1781,1041)", "(1781,251"
        {{0, 0, 999, 499}, {1000, 500}, 1},          // "(1000,500"
        {{-1000, -1000, 5, 5}, {1999, 1099}, 1},     // "(-1000,-1000)"
        {{1781, 1041, 1900, 1070}, {1781, 251}, 1.5}, {{-1000, -1000, 5, 5}, {3839, 2159}, 2},
    };
    constexpr Colour kOutline = Rgb(0, 255, 0), kText = Rgb(0, 0, 255);
    for (const Case& c : cases) {
        // A 3840x2160 desktop, tried at scales 1, 1.5 and 2.
        const InfoBox box = InfoBoxFor(c.selection, c.pointer, {{0, 0, 3839, 2159}, c.scale});
        // A white canvas with a 20-pixel margin around the outline. Its origin maps canvas pixels
        // back to desktop coordinates.
        const QPoint origin(box.outline.left - 20, box.outline.top - 20);
        QImage white(box.outline.right - box.outline.left + 40,
                     box.outline.bottom - box.outline.top + 40, QImage::Format_RGB32);
        white.fill(Qt::white);
        OverlayCanvas canvas(white, origin);
        OverlayPicture picture;
        picture.frame = {-9000, -9000, -9000, -9000};  // far off this picture
        // Handles are computed for the far-off frame too, so nothing but the info box lands on
        // this canvas.
        picture.handles = ComputeHandles(picture.frame);
        picture.infoBox = box;
        picture.infoFrameColour = kOutline;
        picture.infoTextColour = kText;
        canvas.Compose(picture);

        const int w = box.outlineWidth;
        // The allowed area lies inside the outline's width plus one clear pixel on every side.
        // Right and bottom take off one more, because the box's right and bottom are one past the
        // outline.
        const QRect clear(QPoint(box.outline.left + w + 1, box.outline.top + w + 1),
                          QPoint(box.outline.right - w - 2, box.outline.bottom - w - 2));
        int ink = 0;
        for (int y = 0; y < white.height(); ++y) {
            for (int x = 0; x < white.width(); ++x) {
                const Colour colour = ColourAt(canvas.Picture(), {x, y});
                // Any pixel that is neither white nor outline counts as ink.
                if (colour == Rgb(255, 255, 255) || colour == kOutline) continue;
                ++ink;
                EXPECT_TRUE(clear.contains(origin + QPoint(x, y)))
                    << box.lines[1] << " " << box.lines[5] << " at scale " << c.scale << ": ink at "
                    << origin.x() + x << "," << origin.y() + y;
            }
        }
        // More than 100 ink pixels, so the test cannot pass when no text was drawn.
        EXPECT_GT(ink, 100);
    }
}

TEST(PanelContent, ColourLineAndTipsOfEachState) {
    // Each channel is padded to three characters.
    EXPECT_EQ(ColourLine(Rgb(5, 45, 255)), "·当前像素RGB(  5, 45,255)");
    EXPECT_EQ(ColourLine(Rgb(0, 0, 0)), "·当前像素RGB(  0,  0,  0)");
    EXPECT_EQ(ColourLine(Rgb(255, 255, 255)), "·当前像素RGB(255,255,255)");

    CaptureState state;
    const auto tips = [&state](bool fixed, bool dragging) {
        state.selectionFixed = fixed;
        state.dragging = dragging;
        // The boxes span 5 to 167 for a width of 172. A two-line tip takes 24 rows and a one-line
        // tip 12, with 10 rows between boxes.
        return PanelTexts(state, 0, 172);
    };
    const PanelText colour{ColourLine(0), {5, 30, 167, 42}};
    EXPECT_EQ(tips(false, false),
              (std::vector<PanelText>{colour,
                                      {"·按下鼠标左键不放选择截取范围", {5, 52, 167, 76}},
                                      {"·按'ESC'键或鼠标右键退出", {5, 86, 167, 98}}}));
    EXPECT_EQ(tips(false, true),
              (std::vector<PanelText>{colour,
                                      {"·松开鼠标左键确定截取范围", {5, 52, 167, 64}},
                                      {"·按'ESC'键退出", {5, 74, 167, 86}}}));
    const std::vector<PanelText> fixed{
        colour,
        {"·用鼠标左键调整截取范围的大小和位置", {5, 52, 167, 76}},
        {"·截取范围内双击鼠标左键保存图像，结束操作", {5, 86, 167, 110}},
        {"·点击鼠标右键重新选择", {5, 120, 167, 132}}};
    EXPECT_EQ(tips(true, false), fixed);
    // While the selection is fixed, dragging shows the same tips as not dragging.
    EXPECT_EQ(tips(true, true), fixed);
}

// Rows of the panel below its header strip that hold white text pixels.
std::vector<bool> WhiteRows(const QImage& panel) {
    std::vector<bool> rows(panel.height(), false);
    // Rows above 25 are the header strip and are skipped. White here means every channel is above
    // 200.
    for (int y = 25; y < panel.height(); ++y) {
        for (int x = 0; x < panel.width(); ++x) {
            const QRgb p = panel.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) rows[y] = true;
        }
    }
    return rows;
}

// The lines of a wrapped tip stand apart: each run of rows holding text is one line high at most.
TEST(PanelContent, WrappedTipLinesNeverTouch) {
    // Built without a parent, only to supply its Background.
    const TipsPanel panel(nullptr);
    CaptureState state;
    for (const auto& [fixed, dragging] : {std::pair(false, false), {false, true}, {true, false}}) {
        state.selectionFixed = fixed;
        state.dragging = dragging;
        const std::vector<PanelText> texts = PanelTexts(state, Rgb(255, 255, 255), 172);
        const QImage picture = ComposePanel(panel.Background(), QSize(172, 146), texts);
        for (const PanelText& text : texts) {
            int run = 0, longest = 0;
            for (int y = text.box.top; y < text.box.bottom; ++y) {
                bool ink = false;
                for (int x = text.box.left; x < text.box.right; ++x) {
                    // The text is white on the panel, so red above 128 marks ink.
                    ink |= qRed(picture.pixel(x, y)) > 128;
                }
                // A blank row resets the run. A run shorter than kTextLineHeight means two lines
                // of one tip never merge into one block.
                run = ink ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            EXPECT_GT(longest, 0) << text.text;
            EXPECT_LT(longest, kTextLineHeight) << text.text;
        }
    }
}

TEST_F(Drawing, PanelShowsThePixelColourAndTheTipsOfTheState) {
    const auto& panel = overlay->Panel();
    const auto expectPanel = [&](Colour pixel) {
        EXPECT_EQ(panel.Picture(),
                  ComposePanel(panel.Background(), QSize(172, 146), PanelTexts(state, pixel, 172)));
    };
    MoveTo(420, 420);
    expectPanel(Rgb(0, 0, 0));
    MoveTo(520, 420);
    expectPanel(Rgb(255, 255, 255));
    MoveTo(700, 300);
    // The pixel under (700,300) is expected as (188, 44, 104): 700&0xFF, 300&0xFF and 2*16+64+8.
    expectPanel(Rgb(700 & 0xFF, 300 & 0xFF, (2 * 16 + 64 + 8)));

    // White text only inside the boxes of the current state's texts, some in each of them.
    const auto expectTextRows = [&](std::vector<std::pair<int, int>> boxes) {
        const std::vector<bool> rows = WhiteRows(panel.Picture());
        std::vector<bool> inBox(rows.size(), false);
        for (auto [top, bottom] : boxes) {
            // Every box must hold some white row, and the loop below fails any white row that lies
            // outside all of the boxes.
            EXPECT_TRUE(std::count(rows.begin() + top, rows.begin() + bottom, true) > 0) << top;
            std::fill(inBox.begin() + top, inBox.begin() + bottom, true);
        }
        for (std::size_t y = 0; y < rows.size(); ++y) EXPECT_FALSE(rows[y] && !inBox[y]) << y;
    };
    // The idle tips are tested first, then the dragging tips, then the four tips for a fixed
    // selection after release.
    expectTextRows({{30, 42}, {52, 76}, {86, 98}});
    Press(700, 300);
    MoveTo(800, 400);
    expectTextRows({{30, 42}, {52, 64}, {74, 86}});
    Release(800, 400);
    expectTextRows({{30, 42}, {52, 76}, {86, 110}, {120, 132}});
}

}  // namespace
}  // namespace vt::test
