/*
 * Turns the capture state into what gets drawn. InfoBoxFor places the six-line info box by the
 * pointer and formats the selection's corner, its size and the pointer position. OverlayPictureFor
 * gathers the frame, the handles, the colours and, while dragging, that box. PanelTexts picks the
 * tips for the current selection phase.
 */
#include "capture/overlay_content.h"

#include <cstdlib>

namespace vt {

namespace {

std::string Pair(long long first, long long second, bool closed) {
    std::string text = "(";
    text.append(std::to_string(first)).append(",").append(std::to_string(second));
    if (closed) text.append(")");
    return text;
}

// The last three characters of two spaces followed by the digits.
std::string RightAligned3(int value) {
    std::string padded = "  ";
    padded.append(std::to_string(value));
    // Keeps the last three characters: 7 gives "  7" and 255 gives "255".
    return padded.substr(padded.size() - 3);
}

}  // namespace

InfoBox InfoBoxFor(const Rect& selection, Point pointer, const ScreenPlace& screen) {
    const auto px = [&screen](int pixels) { return Scaled(pixels, screen.scale); };
    // Unscaled, on a screen whose right edge is 1919, a pointer at x 1860 is past 1920 - 70 =
    // 1850, so the box starts 64 pixels to its left, at 1796.
    const bool nearRight = pointer.x > screen.pixels.right + 1 - px(70);
    const bool nearTop = pointer.y - screen.pixels.top < px(84);
    const int bx = nearRight ? pointer.x - px(64) : pointer.x + px(8);
    const int by = nearTop ? pointer.y + px(8) : pointer.y - px(80);
    const Rect s = Normalised(selection);
    // The selection is inclusive, so the width counts both edge columns: left 10 and right 19 give
    // 10.
    const long long width = std::llabs(1LL * s.right - s.left + 1);
    const long long height = std::llabs(1LL * s.bottom - s.top + 1);
    // Four-digit numbers leave out the closing parenthesis.
    return {{bx, by},
            {"顶点位置", Pair(s.left, s.top, true), "矩形大小", Pair(width, height, width < 1000),
             "光标坐标", Pair(pointer.x, pointer.y, pointer.x < 1000)},
            {bx - px(3), by - px(3), bx + px(55), by + px(75)},
            px(kTextLineHeight),
            px(1),
            screen.scale};
}

OverlayPicture OverlayPictureFor(const CaptureState& state, Point pointer,
                                 const DesktopLayout& layout, bool pointerOverPanel) {
    OverlayPicture picture;
    picture.frame = Normalised(state.selection);
    // Scaled keeps the frame at least one pixel thick at any mark scale.
    picture.frameWidth = Scaled(1, state.markScale);
    picture.handles = state.handles;
    picture.frameColour = state.frameColour;
    // The info box exists only while dragging with the pointer off the panel; otherwise infoBox
    // stays empty.
    if (state.dragging && !pointerOverPanel) {
        picture.infoBox = InfoBoxFor(state.selection, pointer, layout.ScreenAt(pointer));
    }
    picture.infoTextColour = state.infoTextColour;
    picture.infoFrameColour = state.infoFrameColour;
    return picture;
}

std::string ColourLine(Colour pixel) {
    std::string line = "·当前像素RGB(";
    line.append(RightAligned3(RedOf(pixel))).append(",").append(RightAligned3(GreenOf(pixel)));
    line.append(",").append(RightAligned3(BlueOf(pixel))).append(")");
    return line;
}

std::vector<PanelText> PanelTexts(const CaptureState& state, Colour pixel, int panelWidth) {
    // Leaves a 5-pixel margin on each side of the panel.
    const int right = panelWidth - 5;
    std::vector<PanelText> texts{{ColourLine(pixel), {5, 30, right, 42}}};
    switch (PhaseOf(state)) {
        case SelectionPhase::kFixed:
        case SelectionPhase::kAdjusting:
            // Box heights are multiples of 12: a height of 24 leaves room for two wrapped lines,
            // and 12 for one.
            texts.push_back({"·用鼠标左键调整截取范围的大小和位置", {5, 52, right, 76}});
            texts.push_back({"·截取范围内双击鼠标左键保存图像，结束操作", {5, 86, right, 110}});
            texts.push_back({"·点击鼠标右键重新选择", {5, 120, right, 132}});
            break;
        case SelectionPhase::kDrawing:
            texts.push_back({"·松开鼠标左键确定截取范围", {5, 52, right, 64}});
            texts.push_back({"·按'ESC'键退出", {5, 74, right, 86}});
            break;
        case SelectionPhase::kIdle:
            texts.push_back({"·按下鼠标左键不放选择截取范围", {5, 52, right, 76}});
            texts.push_back({"·按'ESC'键或鼠标右键退出", {5, 86, right, 98}});
            break;
    }
    return texts;
}

}  // namespace vt
