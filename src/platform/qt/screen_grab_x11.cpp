#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/qt/screen_grab_backends.h"

namespace vt {
namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Rows per request: about 4 MB of pixels, so that no reply needs one huge buffer.
constexpr int kBandBytes = 4 << 20;

// Whether the root window's pixels are 32-bit words 0x00RRGGBB in the byte order of this
// machine, as QImage::Format_RGB32 holds them: the layout of 24-bit and 32-bit TrueColor X servers.
// Other layouts are left to Qt's own grab.
bool RootIsRgb32(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    int bitsPerPixel = 0;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats)) {
        if (formats.data->depth == screen->root_depth) bitsPerPixel = formats.data->bits_per_pixel;
    }
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
         xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            const xcb_visualtype_t& v = *visuals.data;
            if (v.visual_id == screen->root_visual) {
                return bitsPerPixel == 32 && v.red_mask == 0xFF0000 && v.green_mask == 0xFF00 &&
                       v.blue_mask == 0xFF;
            }
        }
    }
    return false;
}

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

class X11Root final : public ScreenSource {
  public:
    X11Root(Connection connection, xcb_screen_t* screen)
        : connection_(std::move(connection)), screen_(screen) {}

    std::optional<DesktopCopy> Grab() override {
        DesktopCopy copy;
        copy.screens = Monitors();
        const QRect box = BoundingBox(copy.screens) & RootRect();
        if (box.isEmpty()) return std::nullopt;
        copy.origin = box.topLeft();
        copy.pixels = Read(box);
        if (copy.pixels.isNull()) return std::nullopt;
        BlackOutsideScreens(copy);
        copy.pointer = Pointer();
        return copy;
    }

  private:
    QRect RootRect() const {
        return QRect(0, 0, screen_->width_in_pixels, screen_->height_in_pixels);
    }

    // The RandR monitors, each with the Qt screen that Qt made of it; the whole root window as
    // the primary screen when the server has no monitors to tell.
    std::vector<ScreenArea> Monitors() const {
        std::vector<ScreenArea> areas;
        xcb_connection_t* c = connection_.get();
        const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
        // Monitors came with RandR 1.5.
        Reply<xcb_randr_query_version_reply_t> version(
            randr && randr->present
                ? xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr)
                : nullptr);
        const bool withMonitors =
            version && (version->major_version > 1 || version->minor_version >= 5);
        Reply<xcb_randr_get_monitors_reply_t> monitors(
            withMonitors ? xcb_randr_get_monitors_reply(
                               c, xcb_randr_get_monitors(c, screen_->root, 1), nullptr)
                         : nullptr);
        if (monitors) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const QRect pixels(it.data->x, it.data->y, it.data->width, it.data->height);
                if (!pixels.isEmpty()) areas.push_back({QtScreenAt(pixels.topLeft()), pixels});
            }
        }
        if (areas.empty()) areas.push_back({QGuiApplication::primaryScreen(), RootRect()});
        return areas;
    }

    // Qt keeps a screen's top-left corner in device pixels when it scales the screen.
    static QScreen* QtScreenAt(QPoint topLeft) {
        const QList<QScreen*> screens = QGuiApplication::screens();
        const auto found = std::find_if(screens.begin(), screens.end(), [&](QScreen* screen) {
            return screen->geometry().topLeft() == topLeft;
        });
        return found != screens.end() ? *found : nullptr;
    }

    // The pixels of `box`, read in bands of rows; a null image when the server refuses.
    QImage Read(const QRect& box) const {
        QImage image(box.size(), QImage::Format_RGB32);
        const int band = std::max(1, kBandBytes / (4 * box.width()));
        for (int top = 0; top < box.height(); top += band) {
            const int rows = std::min(band, box.height() - top);
            Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
                connection_.get(),
                xcb_get_image(connection_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, box.x(),
                              box.y() + top, box.width(), rows, ~0u),
                nullptr));
            if (!reply) return QImage();
            const int length = xcb_get_image_data_length(reply.get());
            const int stride = length / rows;
            if (stride * rows != length || stride < 4 * box.width()) return QImage();
            const uint8_t* data = xcb_get_image_data(reply.get());
            for (int y = 0; y < rows; ++y) {
                std::memcpy(image.scanLine(top + y), data + std::size_t(y) * stride,
                            4 * std::size_t(box.width()));
            }
        }
        return image;
    }

    QPoint Pointer() const {
        Reply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(
            connection_.get(), xcb_query_pointer(connection_.get(), screen_->root), nullptr));
        return reply ? QPoint(reply->root_x, reply->root_y) : QPoint();
    }

    Connection connection_;
    xcb_screen_t* screen_;
};

}  // namespace

// A connection of the source's own to the server Qt talks to: on Qt's connection the replies
// would pass through the thread where Qt reads its events, which makes a large grab several
// times slower.
std::unique_ptr<ScreenSource> X11ScreenSource() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    int screenNumber = 0;
    Connection connection(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection.get())) return nullptr;
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && roots.rem; ++i) xcb_screen_next(&roots);
    if (!roots.rem || !RootIsRgb32(xcb_get_setup(connection.get()), roots.data)) return nullptr;
    return std::make_unique<X11Root>(std::move(connection), roots.data);
}

}  // namespace vt
