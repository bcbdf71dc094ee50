#pragma once
// The test's own X server (with-xvfb.sh): a pattern on the root window, the pixels the screen
// shows, its RandR monitors, and the real pointer and keyboard driven with xdotool.

#include <QImage>
#include <QRect>
#include <string>
#include <vector>

namespace vt::test {

// A colour for every pixel of a desktop of up to 4096x4096, none twice.
QRgb PatternAt(int x, int y);
// Shows the pattern as the root window's background.
void ShowPatternOnRoot();
// The pattern over `area`, black where no monitor shows it.
QImage PatternOver(const QRect& area, const std::vector<QRect>& monitors);
// What the screen shows now over `area`, in root-window pixels.
QImage ShownPixels(const QRect& area);

struct Monitor {
    std::string name;
    QRect pixels;
};
// The monitors with-xvfb.sh set up, the primary first; empty when it set up none.
std::vector<Monitor> XvfbMonitors();

// Runs xdotool with `arguments` and returns when it has finished.
void Xdotool(const std::string& arguments);

}  // namespace vt::test
