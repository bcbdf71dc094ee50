/*
 * Works on the test's X server through Qt's own xcb connection. It paints a position-coded pattern
 * as the root window's background, builds the image any area should show, and reads back what the
 * screen really shows. It also parses the monitor list from VT_XVFB_MONITORS and runs xdotool.
 * ShowPatternOnRoot has to run before comparisons against PatternOver mean anything, and the calls
 * that use the connection need the xcb platform.
 */
#include "x_desktop.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vt::test {

namespace {

xcb_connection_t* Connection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Null when Qt is not running on X11.
    return x11 ? x11->connection() : nullptr;
}

xcb_screen_t* Screen(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
}

}  // namespace

QRgb PatternAt(int x, int y) {
    // For example, (1700, 900) gives red 106, green (4<<4)|3 = 67 and blue 132.
    return qRgb(x >> 4, ((x & 15) << 4) | (y >> 8), y & 0xFF);
}

void ShowPatternOnRoot() {
    xcb_connection_t* c = Connection();
    ASSERT_NE(c, nullptr) << "needs the xcb platform";
    xcb_screen_t* screen = Screen(c);
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // Bands that fit in one request.
    const int rows = std::max<int>(1, (xcb_get_maximum_request_length(c) * 4 - 64) / (4 * width));
    std::vector<uint32_t> band;
    for (int top = 0; top < height; top += rows) {
        // The last band may be shorter than the others.
        const int count = std::min(rows, height - top);
        band.resize(std::size_t(width) * count);
        for (int y = 0; y < count; ++y) {
            for (int x = 0; x < width; ++x)
                band[std::size_t(y) * width + x] = PatternAt(x, top + y);
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, count, 0, top, 0,
                      screen->root_depth, uint32_t(band.size() * 4),
                      reinterpret_cast<const uint8_t*>(band.data()));
    }
    // Setting the pixmap as the background and clearing the whole root window, where zero width
    // and height mean the full size, repaints it. The server keeps its own hold on a background
    // pixmap, so the pixmap can be freed right after.
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // wait for the server
}

QImage PatternOver(const QRect& area, const std::vector<QRect>& monitors) {
    QImage image(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QPoint at = area.topLeft() + QPoint(x, y);
            const bool shown = std::any_of(monitors.begin(), monitors.end(),
                                           [at](const QRect& m) { return m.contains(at); });
            // Pixels outside every monitor are black, as the copy and the screen show them.
            image.setPixel(x, y, shown ? PatternAt(at.x(), at.y()) : qRgb(0, 0, 0));
        }
    }
    return image;
}

QImage ShownPixels(const QRect& area) {
    xcb_connection_t* c = Connection();
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, Screen(c)->root, area.x(),
                                          area.y(), area.width(), area.height(), ~0u),
                            nullptr);
    // A failed read returns a null image, which Mismatches counts as differing.
    if (!reply) return QImage();
    // The row stride is taken from the reply's length, since the server may pad rows.
    const int stride = xcb_get_image_data_length(reply) / area.height();
    const QImage image =
        QImage(xcb_get_image_data(reply), area.width(), area.height(), stride, QImage::Format_RGB32)
            .copy();
    free(reply);
    return image;
}

std::vector<Monitor> XvfbMonitors() {
    std::vector<Monitor> monitors;
    std::istringstream list(qEnvironmentVariable("VT_XVFB_MONITORS").toStdString());
    std::string item;
    while (list >> item) {
        // NAME:WIDTHxHEIGHT+X+Y
        const auto colon = item.find(':');
        int width = 0, height = 0, x = 0, y = 0;
        // For example, "M1:1920x1080+1280+0" gives the rectangle (1280,0,1920,1080). Fields that
        // do not parse stay 0.
        std::sscanf(item.c_str() + colon + 1, "%dx%d+%d+%d", &width, &height, &x, &y);
        monitors.push_back({item.substr(0, colon), QRect(x, y, width, height)});
    }
    return monitors;
}

void Xdotool(const std::string& arguments) {
    const std::string command = "xdotool " + arguments;
    // std::system waits for the command to finish. A non-zero exit status fails the current test
    // and names the command.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace vt::test
