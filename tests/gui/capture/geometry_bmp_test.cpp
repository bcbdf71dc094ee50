// Rectangle rules, handle squares, the screens of the desktop, the BMP result and the clipboard
// adapter.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "capture/bmp_result.h"
#include "capture/desktop_layout.h"
#include "capture/geometry.h"
#include "platform/qt/clipboard_qt.h"
#include "text/codepage.h"

namespace vt {
namespace {

// PointInRect swaps reversed corners of the rectangle it is given and counts the right and bottom
// bounds as inside: {300, 200, 100, 50} becomes {100, 50, 300, 200}, and on it (300, 200) is
// inside while (301, 200) is not.
TEST(Geometry, PointInRectNormalisesAndIncludesTheBounds) {
    struct Case {
        Rect rect;
        Point point;
        bool inside;
        Rect normalised;
    };
    const Case cases[] = {
        {{100, 50, 300, 200}, {100, 50}, true, {100, 50, 300, 200}},
        {{100, 50, 300, 200}, {300, 200}, true, {100, 50, 300, 200}},
        {{100, 50, 300, 200}, {301, 200}, false, {100, 50, 300, 200}},
        {{300, 200, 100, 50}, {150, 60}, true, {100, 50, 300, 200}},
        {{300, 50, 100, 200}, {99, 60}, false, {100, 50, 300, 200}},
        {{-10, -10, -10, -10}, {-10, -10}, true, {-10, -10, -10, -10}},
    };
    for (const Case& c : cases) {
        // A copy, since PointInRect rewrites its argument; the next check reads the normalised
        // copy back.
        Rect rect = c.rect;
        EXPECT_EQ(PointInRect(rect, c.point.x, c.point.y), c.inside) << c.point.x;
        EXPECT_EQ(rect, c.normalised);
    }
}

// Handles go left to right, top to bottom: 0, 2, 5 and 7 are the corners, 1 and 6 the top and
// bottom middles, 3 and 4 the left and right middles. Each spans its centre plus and minus 2, so
// with both bounds included it is 5 pixels across.
TEST(Geometry, HandlesAreFiveByFiveAroundCornersAndTruncatedMiddles) {
    const Handles big = ComputeHandles({100, 50, 300, 200});
    EXPECT_EQ(big[0], (Rect{98, 48, 102, 52}));
    EXPECT_EQ(big[1], (Rect{198, 48, 202, 52}));
    EXPECT_EQ(big[4], (Rect{298, 123, 302, 127}));  // (50 + 200) / 2 = 125
    EXPECT_EQ(big[7], (Rect{298, 198, 302, 202}));

    // A middle's centre is (left + right) / 2 kept as a fraction: 3.5 - 2 = 1.5 and 3.5 + 2 = 5.5
    // truncate to 1 and 5.
    const Handles small = ComputeHandles({0, 0, 7, 7});  // middles at 3.5
    EXPECT_EQ(small[1], (Rect{1, -2, 5, 2}));
    EXPECT_EQ(small[3], (Rect{-2, 1, 2, 5}));
    EXPECT_EQ(small[6], (Rect{1, 5, 5, 9}));

    // Bounds are truncated toward zero: a centre of -1.5 spans -3.5 -> -3 to 0.5 -> 0.
    EXPECT_EQ(ComputeHandles({-3, -3, 0, 0})[1], (Rect{-3, -5, 0, -1}));
}

TEST(Geometry, MarksGrowWithTheScreensScale) {
    struct Case {
        double scale;
        int reach, width;
    };
    for (const Case& c : {Case{1, 2, 1}, Case{1.25, 3, 1}, Case{1.5, 3, 2}, Case{2, 4, 2},
                          Case{3, 6, 3}, Case{0.5, 1, 1}}) {
        EXPECT_EQ(Scaled(2, c.scale), c.reach) << c.scale;
        EXPECT_EQ(Scaled(1, c.scale), c.width) << c.scale;
    }
    // The second argument replaces the reach of 2: corner 0 spans 100 ± 4, and the top middle
    // spans 200.5 - 4 = 196.5 to 200.5 + 4 = 204.5, truncated to 196 and 204.
    const Handles doubled = ComputeHandles({100, 50, 301, 200}, 4);
    EXPECT_EQ(doubled[0], (Rect{96, 46, 104, 54}));
    EXPECT_EQ(doubled[1], (Rect{196, 46, 204, 54}));  // 200.5 truncated after the reach
    EXPECT_EQ(doubled[7], (Rect{297, 196, 305, 204}));
}

// A primary screen of 1920x1080 and a 1280x1024 one left of it, at negative coordinates.
const DesktopLayout kTwoScreens({{{0, 0, 1919, 1079}, 1}, {{-1280, 0, -1, 1023}, 2}});

// A point on a screen picks that screen, bounds included; elsewhere the nearest screen wins. (-5,
// 1060) is 37 rows below the left screen but only 5 columns from the primary; (-700, 1060) is 700
// columns from the primary and 37 rows from the left one.
TEST(DesktopLayout, ScreenAtAPointOrTheNearestOne) {
    struct Case {
        Point point;
        int screen;
    };
    const Case cases[] = {
        {{0, 0}, 0},
        {{1919, 1079}, 0},
        {{-1, 0}, 1},
        {{-1280, 1023}, 1},
        {{-5, 1060}, 0},  // below the shorter screen: nearer to the primary's
                          // edge
        {{-700, 1060}, 1},
        {{5000, -300}, 0},
        {{-9000, 500}, 1},
    };
    for (const Case& c : cases) {
        // Addresses are compared, so ScreenAt must return a reference into Screens(), not a copy.
        EXPECT_EQ(&kTwoScreens.ScreenAt(c.point), &kTwoScreens.Screens()[c.screen])
            << c.point.x << "," << c.point.y;
    }
}

// The result is the bounding box of the selection's overlaps with each screen: {-300, 900, 300,
// 1060} overlaps the left screen as {-300, 900, -1, 1023} and the primary as {0, 900, 300, 1060},
// whose box is the whole selection.
TEST(DesktopLayout, OnScreensKeepsTheFramedPixelsAndCutsWhatNoScreenShows) {
    struct Case {
        Rect selection;
        Rect captured;  // right < left: nothing
    };
    const Case cases[] = {
        {{100, 50, 300, 200}, {100, 50, 300, 200}},
        {{-300, 900, 300, 1060}, {-300, 900, 300, 1060}},  // across, with rows only one shows
        {{-300, 1030, -100, 1060}, {0, 0, -1, -1}},        // where no screen shows anything
        {{-1290, -10, -1270, 5}, {-1280, 0, -1270, 5}},    // beyond the desktop's corner
        {{1900, 1070, 2100, 1200}, {1900, 1070, 1919, 1079}},
        {{2000, 0, 2100, 100}, {0, 0, -1, -1}},
        {{-2000, -100, 3000, 2000}, {-1280, 0, 1919, 1079}},
    };
    for (const Case& c : cases) {
        const Rect captured = kTwoScreens.OnScreens(c.selection);
        // Any empty result has right < left, whatever its other coordinates, so only that is
        // checked.
        if (c.captured.right < c.captured.left) {
            EXPECT_LT(captured.right, captured.left) << c.selection.left;
        } else {
            EXPECT_EQ(captured, c.captured) << c.selection.left;
        }
    }
}

// Least significant byte first; -2 shows that negatives are written as their two's complement bit
// pattern.
TEST(BmpResult, Int32ToBytesIsLittleEndianTwosComplement) {
    EXPECT_EQ(Int32ToBytes(0x12345678), (Bytes{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(Int32ToBytes(-2), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Int32ToBytes(54), (Bytes{54, 0, 0, 0}));
}

// A 32-bit BI_BITFIELDS DIB with the given width and height, pixel bytes counting from 1.
Bytes BitfieldsDib(std::int32_t width, std::int32_t height) {
    Bytes dib;
    auto put = [&dib](std::int32_t value) {
        const Bytes bytes = Int32ToBytes(value);
        dib.insert(dib.end(), bytes.begin(), bytes.end());
    };
    // Four bytes per pixel; the absolute height makes a top-down DIB as large as a bottom-up one,
    // 3 × 2 giving 24 bytes.
    const std::int32_t imageSize = 4 * width * std::abs(height);
    // A 40-byte info header: size, width, height, planes 1 and bit count 32 packed into one int32,
    // compression 3 for BI_BITFIELDS, and the pixel byte count.
    put(40), put(width), put(height), put(1 | 32 << 16), put(3), put(imageSize);
    put(0), put(0), put(0), put(0);
    // The red, green and blue masks follow the header, so pixels start at byte 52; 52 + 24 = 76
    // for 3 × 2.
    put(0xFF0000), put(0xFF00), put(0xFF);
    for (int i = 0; i < imageSize; ++i) dib.push_back(static_cast<std::uint8_t>(i + 1));
    return dib;
}

// DibToBmp prepends a 14-byte file header and drops the 12 mask bytes: 14 + 40 + 24 = 78. The file
// header holds 'BM', size 78 and pixel offset 54; the first 16 info header bytes are kept,
// compression becomes 0 with image size 24, and the last 16 bytes are zeroed.
TEST(BmpResult, ThreeByTwoDibBecomesA78ByteFile) {
    const Bytes dib = BitfieldsDib(3, 2);
    ASSERT_EQ(dib.size(), 76u);
    const Bytes bmp = DibToBmp(dib);
    ASSERT_EQ(bmp.size(), 78u);
    Bytes header{'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
    header.insert(header.end(), dib.begin(), dib.begin() + 16);
    header.insert(header.end(), {0, 0, 0, 0, 24, 0, 0, 0});
    header.insert(header.end(), 16, 0);
    EXPECT_EQ(Bytes(bmp.begin(), bmp.begin() + 54), header);
    EXPECT_EQ(Bytes(bmp.begin() + 54, bmp.end()), Bytes(dib.begin() + 52, dib.end()));

    const QImage decoded = QImage::fromData(bmp.data(), int(bmp.size()), "BMP");
    ASSERT_EQ(decoded.size(), QSize(3, 2));
    // With a positive height the first stored row is the bottom one, row 1 here; its first pixel's
    // bytes 1, 2, 3 are blue, green and red.
    EXPECT_EQ(decoded.pixel(0, 1) & 0xFFFFFF, 0x030201u);  // bottom-up: first row is the lowest
}

// Height sits at file offset 22 (14 + 8) and stays -2, so a top-down DIB stays top-down. Anything
// shorter than the 52 header and mask bytes gives nothing; exactly 52 gives a 54-byte file with no
// pixels.
TEST(BmpResult, NegativeHeightIsKeptAndShortDibsGiveNothing) {
    const Bytes bmp = DibToBmp(BitfieldsDib(3, -2));
    ASSERT_EQ(bmp.size(), 78u);
    EXPECT_EQ(Bytes(bmp.begin() + 22, bmp.begin() + 26), Int32ToBytes(-2));

    EXPECT_TRUE(DibToBmp({}).empty());
    EXPECT_TRUE(DibToBmp(Bytes(51, 0)).empty());
    EXPECT_EQ(DibToBmp(Bytes(52, 0)).size(), 54u);
}

// Both an empty clipboard and one holding only text give no BMP bytes.
TEST(Clipboard, NoPictureGivesNoBmp) {
    QtClipboard clipboard;
    clipboard.Clear();
    EXPECT_TRUE(ClipboardDibToBmp(clipboard).empty());
    clipboard.SetText("only text");
    EXPECT_TRUE(ClipboardDibToBmp(clipboard).empty());
}

// GetDib returns the same 52 header and mask bytes that BitfieldsDib builds, then bottom-up rows:
// its first pixel is the lower row's first, 0xFFA0B0C0, stored as blue, green, red and a zero
// fourth byte.
TEST(Clipboard, PictureComesBackAsBitfieldsDibAndBmp) {
    QtClipboard clipboard;
    QImage picture(3, 2, QImage::Format_RGB32);
    const QRgb pixels[] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF000000};
    for (int i = 0; i < 6; ++i) picture.setPixel(i % 3, i / 3, pixels[i]);
    QGuiApplication::clipboard()->setImage(picture);
    const Bytes dib = clipboard.GetDib();
    ASSERT_EQ(dib.size(), 76u);
    const Bytes expected = BitfieldsDib(3, 2);
    EXPECT_EQ(Bytes(dib.begin(), dib.begin() + 52), Bytes(expected.begin(), expected.begin() + 52));
    EXPECT_EQ(Bytes(dib.begin() + 52, dib.begin() + 56), (Bytes{0xC0, 0xB0, 0xA0, 0}));

    const Bytes bmp = ClipboardDibToBmp(clipboard);
    ASSERT_EQ(bmp.size(), 78u);
    const QImage decoded = QImage::fromData(bmp.data(), int(bmp.size()), "BMP");
    ASSERT_EQ(decoded.size(), QSize(3, 2));
    // After the round trip through BMP, row 0 is the top row again.
    EXPECT_EQ(decoded.pixel(0, 0) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(decoded.pixel(2, 1) & 0xFFFFFF, 0u);
}

// SetText takes the Text that Utf8ToCp936 produced, and the system clipboard then holds the same
// characters as the UTF-8 source; GetText turns them back into equal Text.
TEST(Clipboard, TextIsLocalOutsideAndUnicodeOnTheClipboard) {
    QtClipboard clipboard;
    const char* utf8 = "识别结果 line\r\n第二行 é ß © ™ ✓ 𠀀 😀";
    const Text text = Utf8ToCp936(utf8);
    clipboard.SetText(text);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(utf8));
    EXPECT_EQ(clipboard.GetText(), text);
    clipboard.Clear();
    // After Clear, GetText reads back an empty string.
    EXPECT_EQ(clipboard.GetText(), "");
}

}  // namespace
}  // namespace vt
