// The desktop portal exchanges, against the stand-in portal on the test's private bus: the
// GlobalShortcuts registration of F4 and its presses, and the screen copy through Screenshot
// with every answer a desktop may give.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "capture/screen_copy_portal.h"
#include "platform/dbus/global_shortcuts_portal.h"
#include "platform/qt/message_box.h"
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

struct ScreenshotCase {
    const char* name;
    std::optional<uint> responseCode;  // none: no portal on the bus
    bool fileIsPicture;
    const char* messagePart;  // nullptr: the picture comes back and no message is shown
};

TEST(PortalScreenCopyTest, GivesThePictureOrTellsWhyAndGivesNone) {
    const ScreenshotCase cases[] = {
        {"taken", 0, true, nullptr},
        {"refused", 1, true, "拒绝"},
        {"failed", 2, true, "出错"},
        {"file is no picture", 0, false, "出错"},
        {"no portal", std::nullopt, true, "没有提供截图接口"},
    };
    QTemporaryDir directory;
    QImage desktop(320, 200, QImage::Format_RGB32);
    desktop.fill(qRgb(10, 120, 200));
    desktop.setPixel(319, 199, qRgb(255, 0, 0));
    for (const ScreenshotCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = directory.filePath(QStringLiteral("shot.png"));
        if (c.fileIsPicture) {
            ASSERT_TRUE(desktop.save(file));
        } else {
            QFile junk(file);
            ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
            junk.write("not a picture");
        }
        std::unique_ptr<StandInPortal> portal;
        if (c.responseCode) {
            StandInPortal::Script script;
            script.screenshotCode = *c.responseCode;
            script.screenshotFile = file;
            portal = std::make_unique<StandInPortal>(script);
        }
        std::vector<Text> messages;
        SetMessageBoxHook(
            [&](const Text& text, MessageIcon, const Text&) { messages.push_back(text); });
        const QImage copy = PortalScreenCopy();
        SetMessageBoxHook({});

        if (portal) {
            EXPECT_EQ(portal->Calls(),
                      QStringList{QStringLiteral("org.freedesktop.portal.Screenshot.Screenshot")});
        }
        if (!c.messagePart) {
            EXPECT_TRUE(messages.empty());
            ASSERT_EQ(copy.size(), desktop.size());
            EXPECT_EQ(copy.pixel(319, 199), qRgb(255, 0, 0));
            EXPECT_EQ(copy.pixel(0, 0), qRgb(10, 120, 200));
        } else {
            EXPECT_TRUE(copy.isNull());
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(Utf8ToCp936(c.messagePart)), Text::npos);
        }
        // A file the portal returned is read once and removed.
        if (c.responseCode == 0u) {
            EXPECT_FALSE(QFile::exists(file));
        }
        QFile::remove(file);
    }
}

}  // namespace
}  // namespace vt::test
