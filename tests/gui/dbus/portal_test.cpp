// The desktop portal exchanges, against the stand-in portal on the test's private bus: the
// GlobalShortcuts registration of F4 and its presses, and the frozen desktop through Screenshot
// with every answer a desktop may give, placed on the outputs in their device pixels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

#include "capture/bmp_result.h"
#include "capture/start_capture.h"
#include "platform/dbus/global_shortcuts_portal.h"
#include "platform/qt/clipboard_qt.h"
#include "platform/qt/message_box.h"
#include "platform/qt/screen_grab_backends.h"
#include "stand_in_portal.h"
#include "text/codepage.h"

namespace vt::test {
namespace {

using State = GlobalShortcutsPortal::State;

const QString kGet = QStringLiteral("org.freedesktop.DBus.Properties.Get");
const QString kCreate = QStringLiteral("org.freedesktop.portal.GlobalShortcuts.CreateSession");
const QString kBind = QStringLiteral("org.freedesktop.portal.GlobalShortcuts.BindShortcuts");

struct ShortcutCase {
    const char* name;
    std::optional<StandInPortal::Script> portal;  // none: no portal on the bus
    State expected;
    QStringList calls;
};

StandInPortal::Script Offering(bool globalShortcuts, uint createSessionCode, uint bindCode) {
    StandInPortal::Script script;
    script.globalShortcuts = globalShortcuts;
    script.createSessionCode = createSessionCode;
    script.bindCode = bindCode;
    return script;
}

// What KDE Plasma answers when it cannot show its shortcut settings: granted, with no key.
StandInPortal::Script Unbound() {
    StandInPortal::Script script;
    script.boundTrigger.clear();
    return script;
}

struct Registration {
    std::optional<State> state;
    int presses = 0;
    std::unique_ptr<GlobalShortcutsPortal> shortcut;

    Registration() {
        shortcut = std::make_unique<GlobalShortcutsPortal>(
            QStringLiteral("capture"), QStringLiteral("截图识别文字"), QStringLiteral("F4"),
            [this](State reported) { state = reported; }, [this] { ++presses; });
    }
};

TEST(GlobalShortcutsPortalTest, RegistersF4OrReportsWhyNot) {
    const ShortcutCase cases[] = {
        {"bound", StandInPortal::Script{}, State::kBound, {kGet, kCreate, kBind}},
        {"interface not offered", Offering(false, 0, 0), State::kUnavailable, {kGet}},
        {"session refused", Offering(true, 1, 0), State::kRefused, {kGet, kCreate}},
        {"user declined the key", Offering(true, 0, 1), State::kRefused, {kGet, kCreate, kBind}},
        {"accepted without a key", Unbound(), State::kUnbound, {kGet, kCreate, kBind}},
        {"no portal", std::nullopt, State::kUnavailable, {}},
    };
    for (const ShortcutCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<StandInPortal> portal;
        if (c.portal) portal = std::make_unique<StandInPortal>(*c.portal);
        Registration registration;
        ASSERT_TRUE(QTest::qWaitFor([&] { return registration.state.has_value(); }, 5000));
        EXPECT_EQ(*registration.state, c.expected);
        EXPECT_EQ(registration.shortcut->state(), c.expected);
        if (portal) {
            EXPECT_EQ(portal->Calls(), c.calls);
        }
    }
}

TEST(GlobalShortcutsPortalTest, AsksForF4AndReportsOnlyItsOwnPresses) {
    StandInPortal portal({});
    Registration registration;
    ASSERT_TRUE(QTest::qWaitFor([&] { return registration.state == State::kBound; }, 5000));
    const QVariantMap asked = portal.BoundShortcuts().value(QStringLiteral("capture"));
    EXPECT_EQ(asked.value(QStringLiteral("preferred_trigger")).toString(), QStringLiteral("F4"));
    EXPECT_FALSE(asked.value(QStringLiteral("description")).toString().isEmpty());

    portal.Activate(portal.SessionPath(), QStringLiteral("capture"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return registration.presses == 1; }, 5000));
    portal.Activate(portal.SessionPath(), QStringLiteral("another"));
    portal.Activate(QStringLiteral("/org/freedesktop/portal/desktop/session/test/other"),
                    QStringLiteral("capture"));
    portal.Activate(portal.SessionPath(), QStringLiteral("capture"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return registration.presses >= 2; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(registration.presses, 2);
}

// A shortcut accepted without a key becomes bound once the desktop reports a key for it or a
// press of it arrives, and unbound again when its key is taken away.
TEST(GlobalShortcutsPortalTest, AShortcutWithoutAKeyIsBoundByAKeyOrAPress) {
    {
        StandInPortal portal(Unbound());
        Registration registration;
        ASSERT_TRUE(QTest::qWaitFor([&] { return registration.state == State::kUnbound; }, 5000));
        portal.ChangeTrigger(QStringLiteral("capture"), QStringLiteral("Ctrl+F4"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return registration.state == State::kBound; }, 5000));
        EXPECT_EQ(registration.shortcut->Trigger(), QStringLiteral("Ctrl+F4"));
        portal.ChangeTrigger(QStringLiteral("another"), QStringLiteral("F5"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return registration.state == State::kUnbound; }, 5000));
    }
    StandInPortal portal(Unbound());
    Registration registration;
    ASSERT_TRUE(QTest::qWaitFor([&] { return registration.state == State::kUnbound; }, 5000));
    portal.Activate(portal.SessionPath(), QStringLiteral("capture"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return registration.presses == 1; }, 5000));
    EXPECT_EQ(registration.state, State::kBound);
}

// The outputs as the test's platform reports them (outputs.json), like a Wayland compositor:
// logical places side by side, the right one at scale 2.
const QRect kLeftOutput(0, 0, 320, 200);
const QRect kRightOutput(320, 0, 320, 200);

// A picture whose every pixel has its own colour.
QImage Pattern(QSize size, int seed) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (seed + x / 256 * 16 + y / 256) % 256));
        }
    }
    return picture;
}

// Every pixel of `picture` as a square of `factor` × `factor` pixels.
QImage Enlarged(const QImage& picture, int factor) {
    return picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

int Mismatches(const QImage& shown, const QImage& expected) {
    if (shown.size() != expected.size()) return shown.width() * shown.height() + 1;
    int count = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) count += shown.pixel(x, y) != expected.pixel(x, y);
    }
    return count;
}

class PortalScreenSourceTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "runs with outputs.json";
        ASSERT_EQ(QGuiApplication::screens()[1]->geometry(), kRightOutput);
        ASSERT_EQ(QGuiApplication::screens()[1]->devicePixelRatio(), 2.0);
    }

    // Makes the portal answer with `picture` (a file that is no picture when null) and
    // `code`, then grabs through it.
    std::optional<DesktopCopy> GrabAnswering(const QImage& picture, uint code = 0) {
        WriteAnswer(picture);
        StandInPortal::Script script;
        script.screenshotCode = code;
        script.screenshotFile = file_;
        StandInPortal portal(script);
        source_ = PortalScreenSource();
        std::optional<DesktopCopy> copy = source_->Grab();
        EXPECT_EQ(portal.Calls(),
                  QStringList{QStringLiteral("org.freedesktop.portal.Screenshot.Screenshot")});
        // A file the portal returned is read once and removed.
        if (code == 0) {
            EXPECT_FALSE(QFile::exists(file_));
        }
        return copy;
    }

    void WriteAnswer(const QImage& picture) {
        if (!picture.isNull()) {
            ASSERT_TRUE(picture.save(file_));
            return;
        }
        QFile junk(file_);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
    }

    QTemporaryDir directory_;
    QString file_ = directory_.filePath(QStringLiteral("shot.png"));
    std::unique_ptr<ScreenSource> source_;
};

// sway, GNOME and KDE Plasma enlarge every output to the largest scale in the screenshot.
TEST_F(PortalScreenSourceTest, EachOutputGetsItsOwnDevicePixelsFromTheScreenshot) {
    const QImage left = Pattern(kLeftOutput.size(), 1);
    const QImage right = Pattern(kRightOutput.size() * 2, 2);
    QImage screenshot(1280, 400, QImage::Format_RGB32);
    QPainter painter(&screenshot);
    painter.drawImage(0, 0, Enlarged(left, 2));
    painter.drawImage(640, 0, right);
    painter.end();
    QCursor::setPos(400, 50);  // on the right output, 80 × 50 logical pixels into it

    const std::optional<DesktopCopy> copy = GrabAnswering(screenshot);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->origin, QPoint(0, 0));
    EXPECT_EQ(copy->pixels.size(), QSize(1280, 400));
    ASSERT_EQ(copy->screens.size(), 2u);
    EXPECT_EQ(copy->screens[0].pixels, QRect(0, 0, 320, 200));
    EXPECT_EQ(copy->screens[1].pixels, QRect(640, 0, 640, 400));
    EXPECT_EQ(copy->screens[1].screen, QGuiApplication::screens()[1]);
    EXPECT_EQ(Mismatches(copy->pixels.copy(copy->screens[1].pixels), right), 0);
    EXPECT_EQ(Mismatches(copy->pixels.copy(copy->screens[0].pixels), left), 0);
    EXPECT_EQ(copy->pixels.pixel(639, 399), qRgb(0, 0, 0));  // no output shows it
    EXPECT_EQ(copy->pointer, QPoint(640 + 160, 100));
}

// A screenshot at a smaller scale than Qt draws an output at holds that output's device pixels:
// GNOME in its physical layout mode (scale 1, the outputs' places in device pixels) and GNOME
// at a fractional scale (150%: Qt draws at 2, the screen shows 1.5 device pixels a logical one).
TEST_F(PortalScreenSourceTest, AScreenshotAtASmallerScaleIsTheDevicePixels) {
    {
        SCOPED_TRACE("physical layout");
        const QImage screenshot = Pattern(QSize(640, 200), 3);
        const std::optional<DesktopCopy> copy = GrabAnswering(screenshot);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->pixels.size(), QSize(640, 200));
        ASSERT_EQ(copy->screens.size(), 2u);
        EXPECT_EQ(copy->screens[0].pixels, QRect(0, 0, 320, 200));
        EXPECT_EQ(copy->screens[1].pixels, QRect(320, 0, 320, 200));
        EXPECT_EQ(Mismatches(copy->pixels, screenshot), 0);
    }
    SCOPED_TRACE("150%");
    const QImage right = Pattern(QSize(480, 300), 4);
    QImage screenshot(960, 300, QImage::Format_RGB32);
    screenshot.fill(qRgb(40, 90, 160));
    QPainter painter(&screenshot);
    painter.drawImage(480, 0, right);
    painter.end();
    const std::optional<DesktopCopy> copy = GrabAnswering(screenshot);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->pixels.size(), QSize(960, 300));
    ASSERT_EQ(copy->screens.size(), 2u);
    EXPECT_EQ(copy->screens[0].pixels, QRect(0, 0, 320, 200));
    EXPECT_EQ(copy->screens[1].pixels, QRect(480, 0, 480, 300));
    EXPECT_EQ(Mismatches(copy->pixels.copy(copy->screens[1].pixels), right), 0);
    EXPECT_EQ(copy->pixels.pixel(0, 0), qRgb(40, 90, 160));
}

struct RefusalCase {
    const char* name;
    std::optional<uint> responseCode;  // none: no portal on the bus
    QImage picture;                    // null: the file is no picture
    const char* messagePart;
};

// Whatever keeps the portal from giving a screenshot ends the capture with one message that says
// why, before any overlay shows.
TEST_F(PortalScreenSourceTest, NoScreenshotEndsTheCaptureWithOneMessageSayingWhy) {
    QImage fits(1280, 400, QImage::Format_RGB32);
    fits.fill(qRgb(10, 120, 200));
    QImage otherShape(1280, 1280, QImage::Format_RGB32);
    otherShape.fill(qRgb(10, 120, 200));
    const RefusalCase cases[] = {
        {"refused", 1, fits, "拒绝"},
        {"failed", 2, fits, "出错"},
        {"file is no picture", 0, QImage(), "出错"},
        {"picture of another layout", 0, otherShape, "布局不符"},
        {"no portal", std::nullopt, fits, "没有提供截图接口"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAnswer(c.picture);
        std::unique_ptr<StandInPortal> portal;
        if (c.responseCode) {
            StandInPortal::Script script;
            script.screenshotCode = *c.responseCode;
            script.screenshotFile = file_;
            portal = std::make_unique<StandInPortal>(script);
        }
        std::vector<std::pair<std::string, std::string>> messages;
        SetMessageBoxHook([&](const Text& text, MessageIcon icon, const Text& title) {
            EXPECT_EQ(icon, MessageIcon::kStop);
            messages.emplace_back(Cp936ToUtf8(text), Cp936ToUtf8(title));
        });
        QtClipboard clipboard;
        QImage picture(1, 1, QImage::Format_RGB32);
        picture.fill(0xFF102030);
        QGuiApplication::clipboard()->setImage(picture);
        bool overlayShown = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                overlayShown |= window->isVisible() &&
                                window->objectName() == QStringLiteral("SelectionOverlay");
            }
        });
        watch.start(1);
        const std::unique_ptr<ScreenSource> source = PortalScreenSource();
        EXPECT_EQ(StartCapture(*source, false, std::nullopt, 0, 0), 0);
        SetMessageBoxHook({});

        EXPECT_FALSE(overlayShown);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].first.find(c.messagePart), std::string::npos) << messages[0].first;
        EXPECT_EQ(messages[0].second, "截图失败：");
        EXPECT_EQ(ClipboardDibToBmp(clipboard).size(), 54u + 4u);  // the clipboard is untouched
        QFile::remove(file_);
    }
}

}  // namespace
}  // namespace vt::test
