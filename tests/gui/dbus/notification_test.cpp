// The notice after a picture has been read, as a stand-in notification server on the test's
// private bus receives it from the main window: what was copied, no text, or why it failed; a
// click brings the window forward; nothing happens without a server or with the switch off.

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>
#include <memory>
#include <optional>

#include "app/main_window.h"
#include "platform/qt/clipboard_qt.h"
#include "stand_in_notifications.h"

namespace vt::test {
namespace {

class NotificationTest : public testing::Test {
  protected:
    // A main window whose recognition job writes `lines` into the result box and returns
    // `failure`, as the real job does.
    void StartWindow() {
        ShellServices services;
        services.values = &values;
        services.clipboard = &clipboard;
        services.recognitionJob = [this](int) {
            QPlainTextEdit* box = window->Controls().resultBox;
            const QString text = QString::fromUtf8(lines);
            QMetaObject::invokeMethod(
                box, [box, text] { box->insertPlainText(text); }, Qt::BlockingQueuedConnection);
            return failure;
        };
        window = std::make_unique<MainWindow>(services);
        window->show();
    }

    void TearDown() override {
        QTest::qWait(20);
        window.reset();
    }

    ProcessValues values;
    QtClipboard clipboard;
    std::string lines;
    Text failure;
    std::unique_ptr<MainWindow> window;
};

TEST_F(NotificationTest, SaysWhatWasCopiedNoTextOrWhyItFailed) {
    StandInNotifications server;
    StartWindow();
    const struct {
        std::string lines;
        Text failure;
        const char* summary;
        const char* body;
    } cases[] = {
        {"Veltrace 2026 识别", {}, "已复制 16 个字符", "Veltrace 2026 识别"},
        {"", {}, "没有识别到文字", "剪贴板保持不变"},
        {"", "\xca\xb6\xb1\xf0\xb7\xfe\xce\xf1\xce\xde\xb7\xa8\xca\xb9\xd3\xc3\r\nok", "识别失败",
         "识别服务无法使用\nok"},
        // Appended to what the box holds: the whole text was copied, the new words are shown.
        {" The quick brown fox jumps over the lazy dog again and again",
         {},
         "已复制 76 个字符",
         "The quick brown fox jumps over the lazy …"},
    };
    int expected = 0;
    for (const auto& c : cases) {
        lines = c.lines;
        failure = c.failure;
        window->StartRecognition(1);
        ++expected;
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.Notices().size() == expected; }, 5000))
            << c.summary;
        const auto notice = server.Notices().back();
        EXPECT_EQ(notice.summary, QString::fromUtf8(c.summary));
        EXPECT_EQ(notice.body, QString::fromUtf8(c.body));
        EXPECT_EQ(notice.appName, QStringLiteral("Veltrace"));
        EXPECT_TRUE(notice.actions.contains(QStringLiteral("default")));
    }
    // Each notice takes the place of the one before.
    EXPECT_EQ(server.Notices()[0].replacesId, 0u);
    EXPECT_EQ(server.Notices()[1].replacesId, 1u);

    // The address mode is no picture read; with the switch off nothing is shown.
    window->StartRecognition(2);
    window->NotifyAction()->setChecked(false);
    window->StartRecognition(1);
    QTest::qWait(300);
    EXPECT_EQ(server.Notices().size(), expected);
}

TEST_F(NotificationTest, ClickOnTheNoticeBringsTheWindowForward) {
    StandInNotifications server;
    StartWindow();
    window->StartRecognition(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Notices().size() == 1; }, 5000));
    window->showMinimized();
    server.Click(1, QStringLiteral("other"));
    server.Click(2);  // not ours
    QTest::qWait(200);
    EXPECT_TRUE(window->isMinimized());
    server.Click(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isMinimized(); }, 5000));
}

TEST_F(NotificationTest, WithoutAServerTheJobEndsAsUsual) {
    StartWindow();
    lines = "text";
    window->StartRecognition(1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->Controls().resultBox->toPlainText() == QStringLiteral("text"); },
        5000));
    QTest::qWait(200);  // the call fails in the background
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace vt::test
