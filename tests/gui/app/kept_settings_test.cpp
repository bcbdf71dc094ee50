// The switches kept across starts: "保留换行" and "识别完成后通知" in the result box's context
// menu, "压缩图片" and
// "截图并隐藏窗口", in a section of their own in log.ini beside the token store's.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include "app/main_window.h"
#include "platform/ini_file.h"
#include "platform/qt/clipboard_qt.h"

namespace vt {
namespace {

// log.ini as the token store writes it.
const QByteArray kTokenCache = "[access_token]\r\nApiKey=24.abc.2592000\r\n[tem]\r\ns=20261213\r\n";

class KeptSettingsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(directory.isValid());
        QFile file(QString::fromStdString(ini.string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kTokenCache);
    }

    // A main window as a new start of the program makes it.
    std::unique_ptr<MainWindow> Start(ProcessValues& values) {
        ShellServices services;
        services.values = &values;
        services.clipboard = &clipboard;
        services.settingsFile = ini;
        return std::make_unique<MainWindow>(services);
    }

    QByteArray IniBytes() const {
        QFile file(QString::fromStdString(ini.string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir directory;
    std::filesystem::path ini = directory.filePath("log.ini").toStdString();
    QtClipboard clipboard;
};

TEST_F(KeptSettingsTest, SwitchesAreKeptAcrossStartsBesideTheTokenCache) {
    ProcessValues firstValues;
    auto first = Start(firstValues);
    const MainWindowControls& c = first->Controls();
    EXPECT_FALSE(first->KeepLineBreaksAction()->isChecked());
    EXPECT_TRUE(first->NotifyAction()->isChecked());
    EXPECT_TRUE(c.compress->isChecked());
    EXPECT_TRUE(c.hideWhileCapturing->isChecked());
    EXPECT_EQ(IniBytes(), kTokenCache);  // nothing written until the user changes a switch

    first->KeepLineBreaksAction()->trigger();
    first->NotifyAction()->trigger();
    c.compress->click();
    c.hideWhileCapturing->click();
    EXPECT_TRUE(firstValues.keepLineBreaks);
    EXPECT_TRUE(IniBytes().startsWith(kTokenCache));
    EXPECT_EQ(ReadIniValue(ini, "access_token", "ApiKey"), "24.abc.2592000");
    first.reset();

    ProcessValues secondValues;
    auto second = Start(secondValues);
    EXPECT_TRUE(second->KeepLineBreaksAction()->isChecked());
    EXPECT_TRUE(secondValues.keepLineBreaks);
    EXPECT_FALSE(second->NotifyAction()->isChecked());
    EXPECT_FALSE(second->Controls().compress->isChecked());
    EXPECT_FALSE(second->Controls().hideWhileCapturing->isChecked());

    second->KeepLineBreaksAction()->trigger();
    second.reset();
    ProcessValues thirdValues;
    auto third = Start(thirdValues);
    EXPECT_FALSE(third->KeepLineBreaksAction()->isChecked());
    EXPECT_FALSE(thirdValues.keepLineBreaks);
    EXPECT_FALSE(third->Controls().compress->isChecked());
}

// The token store deletes a log.ini too old to use and ends the program: the switches the user
// changed are stored again, and the next start still has them (and counts as a first run).
TEST_F(KeptSettingsTest, SwitchesOutliveAStaleTokenCache) {
    ProcessValues values;
    auto window = Start(values);
    window->Controls().compress->click();
    std::filesystem::remove(ini);
    window->Destroy();
    EXPECT_EQ(IniBytes(), QByteArray("[settings]\r\ncompress_image=0\r\n"));

    ProcessValues nextValues;
    auto next = Start(nextValues);
    EXPECT_FALSE(next->Controls().compress->isChecked());
    next->Controls().compress->click();
    std::filesystem::remove(ini);
    next->Destroy();
    EXPECT_FALSE(std::filesystem::exists(ini));  // nothing but defaults: no file
}

TEST_F(KeptSettingsTest, ResultBoxMenuOffersItsSwitches) {
    ProcessValues values;
    auto window = Start(values);
    window->show();
    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->isCheckable()) shown << action->text();
        }
        menu->close();
    });
    emit window->Controls().resultBox->customContextMenuRequested(QPoint(10, 10));
    EXPECT_EQ(shown,
              (QStringList{QString::fromUtf8("识别完成后通知"), QString::fromUtf8("保留换行")}));
}

}  // namespace
}  // namespace vt
