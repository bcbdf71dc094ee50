/*
 * Watches the root window for its children being mapped or restacked, and raises the overlay's
 * windows again each time another window does so. The constructor adds substructure notification
 * to this client's event mask on the root and installs a native event filter. The destructor
 * removes the filter and restores the old mask. Raises are throttled by a single-shot timer:
 * events during the pause only mark a raise as pending, and the timeout then performs it once.
 */
#include "capture/keep_above_x11.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace vt {

namespace {

constexpr int kRaisePauseMs = 100;

}  // namespace

// The root window, watched for its children being mapped and restacked; the event mask that
// this program had on it is put back afterwards.
struct KeepAbove::Root {
    xcb_connection_t* connection;
    xcb_window_t window;
    uint32_t previousMask;
};

KeepAbove::KeepAbove(std::vector<QWidget*> windows) : windows_(std::move(windows)) {
    pause_.setSingleShot(true);
    pause_.setInterval(kRaisePauseMs);
    QObject::connect(&pause_, &QTimer::timeout, [this] {
        if (pending_) Raise();
    });
    // The timer is set up before this check, but off X11 no filter is installed, so Raise never
    // runs.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const xcb_screen_t* screen =
        connection ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data : nullptr;
    if (!screen) return;
    auto* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, screen->root), nullptr);
    if (!attributes) return;
    root_ = std::make_unique<Root>(Root{connection, screen->root, attributes->your_event_mask});
    std::free(attributes);
    const uint32_t mask = root_->previousMask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root_->window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    // The filter is installed only after root_ is set, so nativeEventFilter can use root_ without
    // a null check.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

KeepAbove::~KeepAbove() {
    if (!root_) return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_change_window_attributes(root_->connection, root_->window, XCB_CW_EVENT_MASK,
                                 &root_->previousMask);
    xcb_flush(root_->connection);
}

bool KeepAbove::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    xcb_window_t parent = XCB_NONE, window = XCB_NONE;
    // The high bit marks events sent by other clients; masking it treats those the same as server
    // events.
    switch (event->response_type & 0x7F) {
        case XCB_MAP_NOTIFY: {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            parent = map->event;
            window = map->window;
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            parent = configure->event;
            window = configure->window;
            break;
        }
        default:
            return false;
    }
    const bool ours = std::any_of(windows_.begin(), windows_.end(),
                                  [window](QWidget* widget) { return widget->winId() == window; });
    // Only events of the root's children count. Restacking of our own windows, which Raise itself
    // causes, is ignored so that it cannot trigger another raise.
    if (parent != root_->window || ours) return false;
    if (pause_.isActive()) {
        pending_ = true;
    } else {
        Raise();
    }
    // This always returns false, so Qt still handles every event.
    return false;
}

void KeepAbove::Raise() {
    pending_ = false;
    for (QWidget* window : windows_) window->raise();
    pause_.start();
}

}  // namespace vt
