// The main window as laid out: every control at its place, with its caption, visibility and
// initial state.

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QTest>

#include "app/capture_hot_key.h"
#include "app_fixture.h"
#include "platform/qt/control_text.h"

namespace vt::test {
namespace {

// One expected control: its object name, the class name its meta object reports, its parent
// widget's object name (empty when the parent is the main window itself), its geometry within that
// parent, whether it is visible once the window is shown, and its caption.
struct ControlRow {
    const char* name;
    const char* className;
    const char* parent;
    QRect place;
    bool visible;
    const char* caption;  // nullptr: none to check
};

// Walked by two tests: the first checks every row, the second only the rows marked invisible. An
// empty caption, as for 编辑框1, is still checked and must read empty; only nullptr skips the text
// check.
const ControlRow kLayout[] = {
    {"分组框1", "QGroupBox", "", {0, 0, 680, 296}, true, nullptr},
    {"分组框3", "QGroupBox", "分组框1", {8, 49, 302, 56}, true, nullptr},
    {"按钮3", "QPushButton", "分组框3", {20, 13, 65, 35}, true, "截图(F4)"},
    {"按钮4", "QPushButton", "分组框3", {120, 13, 65, 35}, true, "保存结果"},
    {"按钮5", "QPushButton", "分组框3", {224, 13, 65, 35}, true, "清除"},
    {"按钮1", "QPushButton", "分组框3", {14, 107, 66, 36}, false, "载入图片"},
    {"按钮2", "QPushButton", "分组框3", {129, 115, 66, 36}, false, "开始识别"},
    {"编辑框1", "QPlainTextEdit", "分组框1", {4, 115, 320, 128}, true, ""},
    {"图片框1", "vt::PictureBox", "分组框1", {331, 16, 344, 248}, true, nullptr},
    {"选择框1", "QCheckBox", "分组框1", {234, 23, 69, 16}, true, "压缩图片"},
    {"截图", "QCheckBox", "分组框1", {218, 244, 104, 24}, true, "截图并隐藏窗口"},
    {"超级链接框1", "vt::HyperlinkLabel", "分组框1", {128, 18, 64, 24}, true, "查看截图"},
    {"单选框1", "QRadioButton", "分组框1", {31, 19, 56, 24}, true, "接口1"},
    {"单选框2", "QRadioButton", "分组框1", {57, 43, 56, 24}, false, "接口2"},
    {"透明标签1", "QLabel", "分组框1", {43, 240, 160, 32}, true, "澄溪"},
    {"标签2", "QLabel", "分组框1", {12, 307, 56, 24}, false, "图片地址："},
    {"进度条1", "QProgressBar", "", {2, 267, 688, 24}, true, nullptr},
};

// Every row is looked up by object name. A row whose control is missing fails at the ASSERT, which
// returns from the whole test, so later rows go unchecked until it is found.
TEST_F(AppFixture, EveryControlAtItsPlaceWithItsCaptionAndVisibility) {
    for (const ControlRow& row : kLayout) {
        SCOPED_TRACE(row.name);
        auto* control = window->findChild<QWidget*>(QString::fromUtf8(row.name));
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(control->metaObject()->className(), row.className);
        const QWidget* parent = control->parentWidget();
        // A control placed directly on the main window matches an empty parent name, because the
        // window's own object name is never compared.
        EXPECT_EQ(parent == window.get() ? QString() : parent->objectName(),
                  QString::fromUtf8(row.parent));
        EXPECT_EQ(control->geometry(), row.place);
        EXPECT_EQ(control->isVisible(), row.visible);
        // Rows with a nullptr caption end here, after their class, parent, place and visibility
        // have been checked.
        if (!row.caption) continue;
        const QString caption = QString::fromUtf8(row.caption);
        // Buttons and labels are read through text(). Any other class, here the plain text edit,
        // is read through ReadControlText and converted with ToQString.
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            EXPECT_EQ(button->text(), caption);
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            EXPECT_EQ(label->text(), caption);
        } else {
            EXPECT_EQ(ToQString(ReadControlText(control)), caption);
        }
    }
}

// The hidden edit boxes that only hold texts for the program: named storage, never a widget.
TEST_F(AppFixture, HiddenStorageControlsHoldEmptyTextAndNoWidget) {
    // Each name with the object name of its expected parent. These are not widgets, so the parent
    // is reached through parent() and not parentWidget().
    const std::pair<const char*, const char*> kStorage[] = {
        {"url", "分组框1"},  {"更新", "分组框1"}, {"返回数据", "分组框1"}, {"返回验证", "图片框1"},
        {"当前", "图片框1"}, {"配置", "图片框1"}, {"输出", "图片框1"},
    };
    for (const auto& [name, parent] : kStorage) {
        SCOPED_TRACE(name);
        auto* control = window->findChild<StoredText*>(QString::fromUtf8(name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parent()->objectName(), QString::fromUtf8(parent));
        EXPECT_EQ(control->text(), Text());
        // The same name searched as a QWidget must find nothing, which proves the StoredText found
        // above is not a widget.
        EXPECT_EQ(window->findChild<QWidget*>(QString::fromUtf8(name)), nullptr);
    }
}

TEST_F(AppFixture, WindowAndInitialStates) {
    // Compared exactly, so the trailing space in the title counts.
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("【澄溪】Ocr Veltrace 0.3 By Kestrane "));
    // The outer size includes the frame (the offscreen platform draws one of 2 pixels).
    EXPECT_EQ(window->frameGeometry(), QRect(50, 50, 681, 320));
    const MainWindowControls& c = window->Controls();
    EXPECT_TRUE(c.compress->isChecked());
    EXPECT_TRUE(c.hideWhileCapturing->isChecked());
    EXPECT_TRUE(c.interface1->isChecked());
    EXPECT_FALSE(c.interface2->isChecked());
    // The progress bar starts empty, on a 0 to 100 range.
    EXPECT_EQ(c.progress->value(), 0);
    EXPECT_EQ(c.progress->minimum(), 0);
    EXPECT_EQ(c.progress->maximum(), 100);
    EXPECT_FALSE(c.timer->isActive());
    EXPECT_EQ(c.timer->objectName(), QString::fromUtf8("时钟1"));
    EXPECT_EQ(c.fileDialog->objectName(), QString::fromUtf8("通用对话框1"));
    EXPECT_TRUE(c.picture->Picture().empty());
}

// Resizing to 1200x900 and then hiding and showing again lets any re-layout run; the 10 ms wait
// lets those events be processed before the hidden rows are checked.
TEST_F(AppFixture, HiddenControlsStayHiddenWhateverTheWindowSize) {
    window->resize(1200, 900);
    window->hide();
    window->show();
    QTest::qWait(10);
    for (const ControlRow& row : kLayout) {
        if (row.visible) continue;
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(window->findChild<QWidget*>(QString::fromUtf8(row.name))->isVisible());
    }
}

// OnCreated's token check is polled for up to 5000 ms. The recording's mutex is held while its run
// count is read.
TEST_F(AppFixture, CreatedHandlerStartsTokenCheckSetsDeviceIdAndReportsMissingHotKey) {
    window->OnCreated();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard lock(recording->mutex);
            return recording->checkTokenRuns == 1;
        },
        5000));
    EXPECT_EQ(values.deviceId.Get(), "7c2e9b14-5f03-4e7c-b6c1-0d9f4c37a25e");
    // The offscreen platform has no X11 display to grab F4 on: the status label says so.
    EXPECT_TRUE(window->Controls().statusLabel->text().contains("F4"));
}

// The token check's first-start message takes the status line for a while; then the line says
// again how F4 works, which its tool tip says all along.
TEST_F(AppFixture, StatusMessageGivesTheLineBackToTheHotKeyHint) {
    // The status text is set through the worker services' SetControlText path. It must still show
    // after 1000 ms and give way to the F4 hint within 10 s, and the tool tip stays the same
    // throughout.
    window->OnCreated();
    QLabel* label = window->Controls().statusLabel;
    const QString hint = label->text();
    const QString explanation = label->toolTip();
    ASSERT_TRUE(hint.contains("F4"));
    const QString message = QString::fromUtf8("本次以自动获取更新！");
    window->WorkerServices().SetControlText(control::kStatusLabel, FromQString(message));
    EXPECT_EQ(label->text(), message);
    QTest::qWait(1000);
    EXPECT_EQ(label->text(), message);
    EXPECT_EQ(label->toolTip(), explanation);
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->text() == hint; }, 10000));
    EXPECT_EQ(label->toolTip(), explanation);
}

// Skipped unless the CJK font is installed. The application font is swapped for it while each
// mode's status text is measured, and the old font is set back at the end.
TEST_F(AppFixture, EveryHotKeyStatusFitsTheStatusLabelInTheProgramsFont) {
    const QString family = QStringLiteral("Noto Sans CJK SC");
    if (!QFontDatabase::families().contains(family)) GTEST_SKIP() << "needs fonts-noto-cjk";
    const QFont before = QApplication::font();
    QFont font = before;
    font.setFamily(family);
    QApplication::setFont(font);
    QLabel* label = window->Controls().statusLabel;
    for (auto mode : {CaptureHotKey::Mode::kDesktop, CaptureHotKey::Mode::kCommand,
                      CaptureHotKey::Mode::kUnavailable}) {
        const QString text = CaptureHotKey::StatusText(mode);
        SCOPED_TRACE(text.toStdString());
        label->setText(text);
        EXPECT_TRUE(text.contains(QStringLiteral("F4")));
        // A text advance no wider than the label, and a font height no taller, means the text fits
        // on one line without clipping.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->width());
        EXPECT_LE(label->fontMetrics().height(), label->height());
        EXPECT_FALSE(CaptureHotKey::Explanation(mode).isEmpty());
    }
    QApplication::setFont(before);
}

}  // namespace
}  // namespace vt::test
