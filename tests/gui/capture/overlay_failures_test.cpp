// Captures that cannot go on: the screens cannot be read, another program keeps the keyboard or
// the pointer; and windows that appear while the overlay is open.
#include <xcb/xcb.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "capture/start_capture.h"
#include "overlay_fixture.h"
#include "platform/qt/clipboard_qt.h"
#include "platform/qt/message_box.h"
#include "text/codepage.h"

namespace vt::test {
namespace {

// One message box as the hook saw it, with text and title passed through Cp936ToUtf8 before they
// are stored, which is the form the tests compare with their string literals.
struct Message {
    std::string text, title;
    MessageIcon icon;
};

// Records the message boxes instead of showing them.
class RecordedMessages {
  public:
    // The hook captures `this`, so the recorder must outlive every StartCapture call made while it
    // exists. Each new recorder replaces whatever hook was set before.
    RecordedMessages() {
        SetMessageBoxHook([this](const Text& text, MessageIcon icon, const Text& title) {
            messages.push_back({Cp936ToUtf8(text), Cp936ToUtf8(title), icon});
        });
    }
    // Clearing the hook with an empty function keeps later message boxes from writing into a
    // destroyed recorder.
    ~RecordedMessages() { SetMessageBoxHook({}); }
    std::vector<Message> messages;
};

// The screen source of a platform that cannot be read: no real one refuses on demand.
class UnreadableScreens final : public ScreenSource {
  public:
    // Grab hands back the same stored copy on every call, so an empty optional stands for a grab
    // that failed.
    explicit UnreadableScreens(std::optional<DesktopCopy> copy) : copy_(std::move(copy)) {}
    std::optional<DesktopCopy> Grab() override { return copy_; }

  private:
    std::optional<DesktopCopy> copy_;
};

// Both cases must end the capture the same way: a grab that gives no copy at all, and a copy with
// pixels whose other members are left as DesktopCopy leaves them. Each case gets a fresh recorder,
// clipboard and source.
TEST(CaptureFailures, UnreadableScreensEndTheCaptureWithAMessage) {
    // Only the pixels are filled in; the screens and the rest of the copy stay as DesktopCopy's
    // default construction leaves them.
    DesktopCopy noScreens;
    noScreens.pixels = QImage(4, 4, QImage::Format_RGB32);
    for (const std::optional<DesktopCopy>& copy :
         {std::optional<DesktopCopy>(), std::optional(noScreens)}) {
        RecordedMessages recorded;
        QtClipboard clipboard;
        // Seeding the clipboard first lets the last check notice a capture that wrote to it before
        // giving up.
        clipboard.SetText("user's own text");
        UnreadableScreens source(copy);
        EXPECT_EQ(StartCapture(source, false, std::nullopt, 0, 0), 0);
        // ASSERT rather than EXPECT, so the indexing below never runs on an empty list.
        ASSERT_EQ(recorded.messages.size(), 1u);
        EXPECT_EQ(recorded.messages[0].text, "无法读取屏幕画面，本次截图已取消");
        EXPECT_EQ(recorded.messages[0].title, "截图失败：");
        EXPECT_EQ(recorded.messages[0].icon, MessageIcon::kStop);
        EXPECT_EQ(clipboard.GetText(), "user's own text");  // the clipboard is untouched
    }
}

// Another client of the X server, holding a grab of the keyboard or the pointer.
class OtherProgram {
  public:
    // A connection of its own, opened from DISPLAY, makes the X server see these grabs as coming
    // from another client than Qt's. The root is that of the first screen in the setup.
    OtherProgram() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~OtherProgram() { xcb_disconnect(connection_); }

    // Waits for the server's reply. It is true only when a reply came back with a success status.
    // The reply is allocated by xcb and released with free.
    bool GrabKeyboard() {
        auto* reply =
            xcb_grab_keyboard_reply(connection_,
                                    xcb_grab_keyboard(connection_, 1, root_, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr);
        const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        return grabbed;
    }
    // Pointer grab on the root for button presses, with no confine window and no cursor. The reply
    // is checked and freed as for the keyboard.
    bool GrabPointer() {
        auto* reply = xcb_grab_pointer_reply(
            connection_,
            xcb_grab_pointer(connection_, 1, root_, XCB_EVENT_MASK_BUTTON_PRESS,
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                             XCB_CURRENT_TIME),
            nullptr);
        const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        return grabbed;
    }
    // Both devices are ungrabbed whichever one was held. Ungrab requests have no reply, so the
    // input-focus round trip makes sure the server has handled them before this returns.
    void Release() {
        xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
        xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    // The windows on the root window, bottom to top.
    std::vector<xcb_window_t> Stacking() {
        std::vector<xcb_window_t> windows;
        // Query-tree children come in stacking order, bottom first. A missing reply yields an
        // empty list, so lookups in it simply fail.
        auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
        if (!tree) return windows;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        windows.assign(children, children + xcb_query_tree_children_length(tree));
        std::free(tree);
        return windows;
    }
    // Creates a white input-output child of the root with the given geometry and maps it. The
    // flush sends the requests at once, since nothing here waits for a reply. The returned id is
    // what Stacking lists.
    xcb_window_t MapWindow(QRect geometry) {
        const xcb_window_t window = xcb_generate_id(connection_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const uint32_t white = screen->white_pixel;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, geometry.x(),
                          geometry.y(), geometry.width(), geometry.height(), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                          &white);
        xcb_map_window(connection_, window);
        xcb_flush(connection_);
        return window;
    }

  private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
};

// Qt names its X11 platform plugin "xcb".
bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

enum class Held { kKeyboard, kPointer };

struct GrabCase {
    Held held;
    // A negative value means the release timer is never started, so the other client keeps its
    // grab until the test body releases it.
    int releasedAfterMs;  // -1: never
};

class InputHeldElsewhere : public testing::TestWithParam<GrabCase> {};

// QTimer fires only from an event loop, so both timers run inside StartCapture while it is
// processing events. This is how another program can give up its grab in the middle of a capture.
TEST_P(InputHeldElsewhere, RetriedBrieflyThenTheCaptureEndsWithAMessage) {
    if (!OnX11()) GTEST_SKIP() << "keyboard and pointer grabs exist on X11 only";
    const GrabCase& c = GetParam();
    RecordedMessages recorded;
    OtherProgram other;
    // If the other client could not take the grab, the case would prove nothing, so the test stops
    // here.
    ASSERT_TRUE(c.held == Held::kKeyboard ? other.GrabKeyboard() : other.GrabPointer());
    QTimer release;
    release.setSingleShot(true);
    QObject::connect(&release, &QTimer::timeout, [&] { other.Release(); });
    if (c.releasedAfterMs >= 0) release.start(c.releasedAfterMs);
    // When the grab was released in time, the overlay is still open later on and holds both
    // grabs itself; ESC then ends it.
    bool openAndGrabbed = false;
    QTimer check;
    check.setSingleShot(true);
    // At 2000 ms a third client tries to grab both devices, and failing both shows that the
    // overlay holds them. Because of &&, a keyboard grab that succeeds means the pointer is never
    // tried and the flag stays false. The third client's connection closes at the end of the
    // lambda, which drops any grab it got. ESC then ends the capture so StartCapture returns. If
    // no overlay is shown by then, nothing happens.
    QObject::connect(&check, &QTimer::timeout, [&] {
        QWidget* overlay = ShownOverlay();
        if (!overlay) return;
        OtherProgram third;
        openAndGrabbed = !third.GrabKeyboard() && !third.GrabPointer();
        QTest::keyClick(overlay, Qt::Key_Escape);
    });
    check.start(2000);
    // A cancelled capture also returns 0 here, since ESC ends the released cases.
    EXPECT_EQ(StartCapture(false, std::nullopt, 0, 0), 0);
    if (c.releasedAfterMs >= 0) {
        EXPECT_TRUE(openAndGrabbed);
        EXPECT_TRUE(recorded.messages.empty());
    } else {
        ASSERT_EQ(recorded.messages.size(), 1u);
        EXPECT_EQ(recorded.messages[0].text,
                  "键盘或鼠标正被其他程序占用，本次截图已取消，请稍后再试");
        EXPECT_EQ(recorded.messages[0].title, "截图失败：");
        EXPECT_EQ(recorded.messages[0].icon, MessageIcon::kStop);
        // In the released cases the timer has already ungrabbed, so only this branch needs it.
        other.Release();
    }
}

// Each device is held for good once and released after 300 ms once. The 300 ms is well before the
// 2000 ms check, so the overlay should be open by then.
INSTANTIATE_TEST_SUITE_P(Grabs, InputHeldElsewhere,
                         testing::Values(GrabCase{Held::kKeyboard, -1},
                                         GrabCase{Held::kPointer, -1},
                                         GrabCase{Held::kKeyboard, 300},
                                         GrabCase{Held::kPointer, 300}));

class OverlayOnTop : public OverlayTest {};

// SetUp has already opened the overlay, so this window is mapped after it by another client. The
// overlay's window must rise above it within 2000 ms and still be above it 200 ms later, so a
// raise that is later undone fails.
TEST_F(OverlayOnTop, StaysAboveWindowsMappedLater) {
    if (!OnX11()) GTEST_SKIP() << "the stacking of windows is checked on X11";
    OtherProgram other;
    const xcb_window_t late = other.MapWindow(QRect(300, 300, 400, 200));
    const auto overlayAboveIt = [&] {
        const std::vector<xcb_window_t> stack = other.Stacking();
        const auto lateAt = std::find(stack.begin(), stack.end(), late);
        const auto windowAt = std::find(stack.begin(), stack.end(), xcb_window_t(Window().winId()));
        // In Stacking's bottom-to-top order, a later position means higher in the stack. Both
        // windows must be found among the root's children for this to hold.
        return lateAt != stack.end() && windowAt != stack.end() && windowAt > lateAt;
    };
    EXPECT_TRUE(QTest::qWaitFor(overlayAboveIt, 2000));
    QTest::qWait(200);  // and it stays there
    EXPECT_TRUE(overlayAboveIt());
}

}  // namespace
}  // namespace vt::test
