// The commands of the main window: save, clear, the clipboard copy, capture, progress display,
// the view command, and the two hidden commands.

#include <pthread.h>
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <thread>

#include "app/result_file.h"
#include "app_fixture.h"
#include "support/file_size_limit.h"
#include "text/codepage.h"

namespace vt::test {
namespace {

// Converts a UTF-8 literal to the code page that messages and control text use, so expected values
// compare byte for byte with what the window produced.
Text Cp936(const char* utf8) {
    return Utf8ToCp936(utf8);
}

// Reads the whole file. A file that is absent or cannot be opened yields the marker "<missing>",
// so a test can tell a missing file from an empty one.
QByteArray FileContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Each case shows that zero parts are dropped only from the end of the time. 14:30:00 loses its
// seconds, 08:00:00 loses minutes and seconds, and midnight leaves just the date. 00:00:09 keeps
// its zero hour and minute because a nonzero second follows them.
TEST(ResultFileStem, DropsTrailingZeroTimeParts) {
    const struct {
        QDateTime when;
        const char* stem;
    } cases[] = {
        {{{2024, 1, 5}, {9, 3, 7}}, "2024年1月5日9时3分7秒"},
        {{{2024, 1, 5}, {14, 30, 0}}, "2024年1月5日14时30分"},
        {{{2024, 1, 5}, {8, 0, 0}}, "2024年1月5日8时"},
        {{{2024, 1, 5}, {0, 0, 0}}, "2024年1月5日"},
        {{{2024, 1, 5}, {0, 0, 9}}, "2024年1月5日0时0分9秒"},
        {{{2024, 12, 31}, {23, 59, 0}}, "2024年12月31日23时59分"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResultFileStem(c.when), QString::fromUtf8(c.stem));
}

class SaveTest : public AppFixture {
  protected:
    // Saves and returns the path of the file written (the name of the second it was saved in).
    QString Save() {
        // The stem is read once before and once after the command because the save may land in
        // either second. If the file named for the later second exists, that one is taken;
        // otherwise the earlier one is. For example, with 9时3分7秒 before and 9时3分8秒 after, the 8秒
        // file is chosen only if it exists.
        const QString before = ResultFileStem(QDateTime::currentDateTime());
        window->SaveCommand();
        const QString after = ResultFileStem(QDateTime::currentDateTime());
        const QString stem = QFile::exists(directory.filePath(after + ".txt")) ? after : before;
        // Kept so that a test can build the expected confirmation text, which names the file
        // written.
        lastStem = stem;
        return directory.filePath(stem + ".txt");
    }
    QString lastStem;
};

TEST_F(SaveTest, AppendsUtf8TextAndCrLfThenConfirms) {
    // The box holds a bare "\n" break. The expected file shows that break written as CRLF, with a
    // further CRLF added after the last line.
    window->Controls().resultBox->setPlainText(QString::fromUtf8("第一行\n二"));
    const QString file = Save();
    EXPECT_EQ(FileContent(file), QByteArray("第一行\r\n二\r\n"));
    const auto messages = recording->Messages();
    ASSERT_EQ(messages.size(), 1u);
    // The expected message is a fixed confirmation, a CRLF, then the file name alone, all
    // converted to the message code page.
    EXPECT_EQ(messages[0].text, Cp936("导出成功,文件保存在软件所在目录\r\n") +
                                    Utf8ToCp936((lastStem + ".txt").toStdString()));
    EXPECT_EQ(messages[0].icon, MessageIcon::kNone);
    EXPECT_EQ(messages[0].title, Cp936("信息："));
}

TEST_F(SaveTest, ExistingFileIsAppendedToAndEmptyBoxWritesCrLf) {
    window->Controls().resultBox->setPlainText(QString());
    // Whatever second the save lands in, its file exists already: the seconds are counted from
    // one reading of the clock, so that a second passing meanwhile leaves none out.
    const QDateTime now = QDateTime::currentDateTime();
    // Each candidate file starts with "old\r\n". Whichever one Save() picks must therefore read
    // "old\r\n\r\n", since an empty box still adds its CRLF.
    for (int s = 0; s < 3; ++s) {
        const QString name = ResultFileStem(now.addSecs(s)) + ".txt";
        QFile file(directory.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\r\n");
    }
    const QString file = Save();
    EXPECT_EQ(FileContent(file), QByteArray("old\r\n\r\n"));
}

TEST_F(SaveTest, UnwritableFileIsReportedNotConfirmed) {
    window->Controls().resultBox->setPlainText("abc");
    // With the fixture's directory removed, the file cannot be created. The message must carry the
    // stop icon, the failure wording and the directory's path.
    ASSERT_TRUE(directory.remove());
    window->SaveCommand();
    const auto messages = recording->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, MessageIcon::kStop);
    EXPECT_NE(messages[0].text.find(Cp936("导出失败")), Text::npos);
    EXPECT_NE(messages[0].text.find(directory.path().toStdString()), Text::npos);
}

// An installed program saves into the Veltrace folder of the user's documents, made on the first
// save, and names the whole path in its message.
class SaveToDocumentsTest : public SaveTest {
  protected:
    // Points the documents location into the fixture's directory. The save is expected to create
    // the Documents/Veltrace folder below it, since the file is read back from there.
    SaveToDocumentsTest() {
        documentsResultDirectory =
            std::filesystem::path(directory.path().toStdString()) / "Documents" / "Veltrace";
    }
};

TEST_F(SaveToDocumentsTest, MakesTheFolderAndSaysWhereTheFileWent) {
    window->Controls().resultBox->setPlainText(QString::fromUtf8("文档"));
    // The same before-and-after stem choice as Save(), checked with std::filesystem in the
    // documents folder instead of the fixture directory.
    const QString before = ResultFileStem(QDateTime::currentDateTime());
    window->SaveCommand();
    const QString after = ResultFileStem(QDateTime::currentDateTime());
    const std::filesystem::path folder = documentsResultDirectory;
    const QString stem =
        std::filesystem::exists(folder / (after + ".txt").toStdString()) ? after : before;
    const std::filesystem::path file = folder / (stem + ".txt").toStdString();
    EXPECT_EQ(FileContent(QString::fromStdString(file.string())), QByteArray("文档\r\n"));
    const auto messages = recording->Messages();
    ASSERT_EQ(messages.size(), 1u);
    // Unlike the default location, whose message gives only the file name, this message gives the
    // full path from file.string().
    EXPECT_EQ(messages[0].text,
              Cp936("导出成功,文件保存在文档目录\r\n") + Utf8ToCp936(file.string()));
    EXPECT_EQ(messages[0].icon, MessageIcon::kNone);
}

// The disk fills up in the middle of a save: the failure is reported and the file is as it was,
// so that the next save (here in the same second) does not append to a fragment.
TEST_F(SaveTest, SaveOnAFullDiskLeavesTheFileAsItWas) {
    // 20 KiB of text, well over the 8 KiB limit set below, so the write must fail partway through.
    const QString text = QString(20 * 1024, 'r');
    window->Controls().resultBox->setPlainText(text);
    // Two passes: first with no file present, then with every candidate file holding "old\r\n".
    // Each time, the failed save must leave the file exactly as it was.
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing file" : "new file");
        recording->messages.clear();
        // Whatever second the saves land in, its file is in the same state.
        QStringList files;
        for (int s = 0; s < 4; ++s) {
            files << directory.filePath(ResultFileStem(QDateTime::currentDateTime().addSecs(s)) +
                                        ".txt");
            // Removing first clears the file that the previous pass's Save() wrote, so each pass
            // starts from its own state.
            QFile::remove(files.back());
            QFile file(files.back());
            if (existing && file.open(QIODevice::WriteOnly)) file.write("old\r\n");
        }
        {
            // The block ends the FileSizeLimit object's life right after SaveCommand, so the
            // checks and the follow-up Save() run after it is gone.
            test::FileSizeLimit fullDisk(8 * 1024);
            window->SaveCommand();
        }
        const auto messages = recording->Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].icon, MessageIcon::kStop);
        EXPECT_NE(messages[0].text.find(Cp936("导出失败")), Text::npos);
        // Besides the general failure wording, the message must name the size limit as the cause.
        EXPECT_NE(messages[0].text.find(Cp936("文件大小超出系统限制")), Text::npos);
        for (const QString& file : files) {
            EXPECT_EQ(FileContent(file), QByteArray(existing ? "old\r\n" : "<missing>"));
        }

        // The follow-up save must give exactly the old content, the full text and a CRLF. That
        // holds only if nothing from the failed write was left behind.
        const QString saved = Save();
        EXPECT_EQ(FileContent(saved),
                  QByteArray(existing ? "old\r\n" : "") + text.toUtf8() + QByteArray("\r\n"));
    }
}

// Every change of the result box puts its whole text on the clipboard.
class ClipboardTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Records the clipboard text at each dataChanged, so a test sees every intermediate copy
        // and not just the last one.
        QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged,
                         [this] { copies.push_back(QApplication::clipboard()->text()); });
    }
    void TearDown() override {
        // Drops every connection on the application clipboard, so the lambda that captures this
        // fixture is not called after the fixture is gone.
        QApplication::clipboard()->disconnect();
        AppFixture::TearDown();
    }
    QStringList copies;
};

TEST_F(ClipboardTest, EachAppendedLineCopiesTheWholeText) {
    // Lines arrive from a worker thread, as the recognition job appends them.
    std::thread worker([&] {
        for (const char* line : {"one", "two", "three"}) {
            window->WorkerServices().AppendControlText("编辑框1", Text(line));
        }
    });
    // qWaitFor with a 10 ms timeout, repeated, keeps processing GUI events so that the worker's
    // appends can be carried out until three copies are seen.
    while (!QTest::qWaitFor([&] { return copies.size() >= 3; }, 10)) {
    }
    worker.join();
    // Each append copies the whole box, so the copies grow: "one", then "onetwo", then
    // "onetwothree".
    EXPECT_EQ(copies, QStringList({"one", "onetwo", "onetwothree"}));
    EXPECT_EQ(window->Controls().resultBox->toPlainText(), "onetwothree");
}

TEST_F(ClipboardTest, AddressModeLinesAndClearReachTheClipboard) {
    window->WorkerServices().AppendControlText("编辑框1", Text("a\r\n"));
    window->WorkerServices().AppendControlText("编辑框1", Cp936("中文\r\n"));
    EXPECT_EQ(window->WorkerServices().ControlText("编辑框1"), Cp936("a\r\n中文\r\n"));
    // The control keeps CRLF in the code page, while the clipboard receives Qt text with "\n"
    // breaks.
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("a\n中文\n"));
    window->ClearCommand();
    EXPECT_EQ(window->Controls().resultBox->toPlainText(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
    // Three dataChanged signals: one for each of the two appends and one for the clear.
    EXPECT_EQ(copies.size(), 3);
}

// Word wrapping a run without a break opportunity costs time that grows with the square of its
// length; the result box wraps anywhere while it holds a run that can never fit on a line.
TEST_F(AppFixture, ResultBoxWrapsAnywhereOnlyWhileItHoldsALongUnbrokenRun) {
    const Text run(1001, 'x');
    // The longest run in words is 990 z's at its end. The second step appends 11 more z's, which
    // continue that run to 1001 characters across two appends, the same length as run.
    const Text words = "short words " + Text(600, 'y') + " " + Text(990, 'z');
    const struct {
        const char* what;
        std::function<void(MainWindowServices&)> change;
        QTextOption::WrapMode mode;
    } steps[] = {
        {"words appended", [&](auto& w) { w.AppendControlText("编辑框1", words); },
         QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"a run continued across appends",
         [&](auto& w) { w.AppendControlText("编辑框1", Text(11, 'z')); },
         QTextOption::WrapAnywhere},
        {"cleared", [&](auto&) { window->ClearCommand(); },
         QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"a long run set", [&](auto& w) { w.SetControlText("编辑框1", "a " + run); },
         QTextOption::WrapAnywhere},
        {"words set", [&](auto& w) { w.SetControlText("编辑框1", words); },
         QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"Chinese text breaks anywhere anyway",
         [&](auto& w) {
             // 1500 Chinese characters with no space form an unbroken run longer than run, yet the
             // word-boundary mode is expected to stay.
             Text chinese;
             for (int i = 0; i < 1500; ++i) chinese += Cp936("中");
             w.SetControlText("编辑框1", chinese);
         },
         QTextOption::WrapAtWordBoundaryOrAnywhere},
    };
    QPlainTextEdit* box = window->Controls().resultBox;
    // The steps run in order, and each one relies on the box state left by the step before.
    for (const auto& step : steps) {
        step.change(window->WorkerServices());
        EXPECT_EQ(box->wordWrapMode(), step.mode) << step.what;
    }
    // The long run is set once more to check that the text reads back unchanged, and that a clear
    // then empties both the box and the clipboard.
    window->WorkerServices().SetControlText("编辑框1", "a " + run);
    EXPECT_EQ(window->WorkerServices().ControlText("编辑框1"), "a " + run);
    window->ClearCommand();
    EXPECT_EQ(box->toPlainText(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
}

TEST_F(AppFixture, CancelledCaptureShowsWindowAgainAndChangesNothing) {
    // In this test a zero result stands for a cancelled capture: no picture, no job, an idle timer
    // and the window shown again.
    captureResult = 0;
    window->CaptureCommand();
    EXPECT_FALSE(windowVisibleDuringCapture);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Controls().picture->Picture().empty());
    // Waits 50 ms so that a job started asynchronously would have time to appear before the test
    // asserts that there is none.
    QTest::qWait(50);
    EXPECT_TRUE(recording->Jobs().empty());
    EXPECT_FALSE(window->Controls().timer->isActive());
}

TEST_F(AppFixture, ConfirmedCaptureShowsBmpAndSendsJpeg) {
    // The picture control shows the captured BMP bytes unchanged, while the job and
    // values.imageBytes both receive JPEG, with compress as the fixture leaves it.
    capturedBmp = BmpBytes(40, 20, 0x336699);
    window->CaptureCommand();
    EXPECT_FALSE(windowVisibleDuringCapture);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Controls().picture->Picture(), capturedBmp);
    ASSERT_TRUE(WaitForJobs(1));
    EXPECT_EQ(recording->Jobs()[0].first, 1);
    EXPECT_TRUE(IsJpeg(recording->Jobs()[0].second));
    EXPECT_TRUE(IsJpeg(values.imageBytes.Get()));
}

TEST_F(AppFixture, UncheckedBoxesKeepWindowAndSendBmp) {
    // With both boxes unchecked, the window stays visible during the capture and the BMP goes to
    // the job as it is.
    window->Controls().compress->setChecked(false);
    window->Controls().hideWhileCapturing->setChecked(false);
    capturedBmp = BmpBytes(8, 8, 0xFF0000);
    window->CaptureCommand();
    EXPECT_TRUE(windowVisibleDuringCapture);
    ASSERT_TRUE(WaitForJobs(1));
    EXPECT_EQ(recording->Jobs()[0].second, capturedBmp);
}

TEST_F(AppFixture, CaptureWithoutClipboardImageSendsEmptyBytes) {
    // Seeded with an earlier image to show that an empty capture sends empty bytes rather than
    // that image.
    values.imageBytes.Set(PngBytes(2, 2, 0));
    capturedBmp.clear();
    window->CaptureCommand();
    ASSERT_TRUE(WaitForJobs(1));
    EXPECT_TRUE(recording->Jobs()[0].second.empty());
    EXPECT_TRUE(window->Controls().picture->Picture().empty());
}

TEST_F(AppFixture, ProgressRunsInSteps) {
    QProgressBar* bar = window->Controls().progress;
    bar->setValue(100);
    // Starting resets the bar from 100 to 0 and runs the timer every 300 ms.
    window->StartRecognition(1);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(window->Controls().timer->isActive());
    EXPECT_EQ(window->Controls().timer->interval(), 300);
    std::vector<int> positions;
    for (int i = 0; i < 6; ++i) {
        window->ProgressTick();
        positions.push_back(bar->value());
    }
    // Each tick adds 20, and the tick after 80 wraps to 0, giving 20, 40, 60, 80, 0, 20.
    EXPECT_EQ(positions, (std::vector<int>{20, 40, 60, 80, 0, 20}));
    // The job's end: bar full, timer stopped, from a worker thread.
    std::thread([&] {
        window->WorkerServices().SetProgressPosition(100);
        window->WorkerServices().SetTimerPeriod(0);
    }).detach();
    // The worker's calls reach the GUI later, so the test waits up to five seconds for the timer
    // to stop, then checks the bar.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->Controls().timer->isActive(); }, 5000));
    EXPECT_EQ(bar->value(), 100);
}

// Leaves the process room for small allocations but not for another thread's stack, so that no
// thread can be started while the object lives. New threads ask for a stack larger than the room
// left, so that none comes from the stacks that ended threads left for reuse.
class NoRoomForAThread {
  public:
    // The new default stack size is 256 MiB (256 << 20), larger than the 64 MiB of address space
    // left above the current size. Creating a thread therefore fails, while smaller allocations
    // still fit.
    NoRoomForAThread() {
        pthread_getattr_default_np(&oldAttributes_);
        pthread_attr_t large;
        pthread_attr_init(&large);
        pthread_attr_setstacksize(&large, size_t{256} << 20);
        pthread_setattr_default_np(&large);
        pthread_attr_destroy(&large);
        getrlimit(RLIMIT_AS, &oldLimit_);
        rlimit tight = oldLimit_;
        // VmSize is given in kB, so shifting it by 10 gives bytes. For example, 500000 kB becomes
        // 512000000 bytes, plus 67108864 for the 64 MiB of room.
        tight.rlim_cur = (static_cast<rlim_t>(VirtualSizeKb()) << 10) + (rlim_t{64} << 20);
        setrlimit(RLIMIT_AS, &tight);
    }
    // Restores the address-space limit and the default thread attributes, then frees the attribute
    // object that pthread_getattr_default_np filled.
    ~NoRoomForAThread() {
        setrlimit(RLIMIT_AS, &oldLimit_);
        pthread_setattr_default_np(&oldAttributes_);
        pthread_attr_destroy(&oldAttributes_);
    }

  private:
    // Returns the process's virtual size from the "VmSize:" line. std::stol skips the spaces after
    // the tag and stops at " kB". The result is 0 if no such line is found.
    static long VirtualSizeKb() {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
        }
        return 0;
    }

    rlimit oldLimit_{};
    pthread_attr_t oldAttributes_{};
};

// A recognition whose thread cannot be started is reported, and the progress display stops
// instead of cycling for ever.
TEST_F(AppFixture, RecognitionThatCannotStartIsReportedAndStopsTheProgress) {
    {
        // Only StartRecognition runs under the limits. The checks and the later start run after
        // the destructor has restored them.
        NoRoomForAThread noRoom;
        window->StartRecognition(1);
    }
    EXPECT_FALSE(window->Controls().timer->isActive());
    EXPECT_EQ(window->Controls().progress->value(), 0);
    const auto messages = recording->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, Cp936("系统资源不足，无法启动后台任务，请关闭一些程序后重试。"));
    EXPECT_EQ(messages[0].icon, MessageIcon::kStop);
    QTest::qWait(50);
    EXPECT_TRUE(recording->Jobs().empty());

    // The same command now starts a job, showing that the failure left no state that blocks a
    // later start.
    window->StartRecognition(1);
    EXPECT_TRUE(WaitForJobs(1)) << "threads start again once there is room";
}

TEST_F(AppFixture, TextChangeOfUpdateBoxDestroysWindow) {
    // Counts destroyRequested emissions, so each test can require exactly one.
    QSignalSpy destroyed(window.get(), &MainWindow::destroyRequested);
    window->Controls().update->SetText("x");
    EXPECT_EQ(destroyed.count(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->Destroyed());
}

TEST_F(AppFixture, ClosingTheWindowDestroysIt) {
    QSignalSpy destroyed(window.get(), &MainWindow::destroyRequested);
    window->close();
    EXPECT_EQ(destroyed.count(), 1);
    EXPECT_TRUE(window->Destroyed());
}

TEST_F(AppFixture, WorkerDestroysWindowAfterItsMessage) {
    QSignalSpy destroyed(window.get(), &MainWindow::destroyRequested);
    // The thread captures a pointer to the services, not the window, and shows its message before
    // asking for destruction. The message must be recorded once the request arrives.
    std::thread([services = &window->WorkerServices()] {
        services->ShowMessage(Text("bye"), MessageIcon::kStop, Text("t"));
        services->DestroyMainWindow();
    }).detach();
    EXPECT_TRUE(QTest::qWaitFor([&] { return destroyed.count() == 1; }, 5000));
    ASSERT_EQ(recording->Messages().size(), 1u);
    EXPECT_EQ(recording->Messages()[0].title, Text("t"));
}

TEST_F(AppFixture, ViewCommandWithoutPictureSaysSo) {
    window->ViewCommand();
    EXPECT_EQ(window->Viewer(), nullptr);
    const auto messages = recording->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, Cp936("无截图数据："));
    EXPECT_EQ(messages[0].icon, MessageIcon::kStop);
    EXPECT_EQ(messages[0].title, Cp936("澄溪提示："));
}

TEST_F(AppFixture, ViewLinkPressOpensViewerWhenThereIsAPicture) {
    window->Controls().picture->SetPicture(PngBytes(4, 4, 0x00FF00));
    // A press on the link is enough; no release or click is sent.
    QTest::mousePress(window->Controls().viewLink, Qt::LeftButton);
    ASSERT_NE(window->Viewer(), nullptr);
    EXPECT_TRUE(window->Viewer()->isVisible());
    EXPECT_TRUE(recording->Messages().empty());
}

TEST_F(AppFixture, DoubleClickOpensViewerEvenWithoutPicture) {
    // Unlike the view command, a double click opens the viewer even with an empty picture, and
    // without the no-picture message.
    QTest::mouseDClick(window->Controls().picture, Qt::LeftButton);
    ASSERT_NE(window->Viewer(), nullptr);
    EXPECT_TRUE(window->Viewer()->Picture()->Picture().empty());
    EXPECT_TRUE(recording->Messages().empty());
}

// Answers the next open-file dialog: confirms `path`, or cancels when it is empty.
void AnswerFileDialog(const QString& path) {
    // The function holds a shared pointer to itself, so it can post itself again every 10 ms until
    // the modal file dialog is open.
    auto answer = std::make_shared<std::function<void()>>();
    *answer = [path, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // The dialog only opens once the command that follows runs and enters the dialog's own
            // event loop, so the function keeps polling until then.
            QTimer::singleShot(10, *answer);
            return;
        }
        // The patterns are shown once, though the filter's description lists them too.
        EXPECT_EQ(dialog->nameFilters(), QStringList{"(*.jpg *.bmp *.ico *.png *.gif *.cur)"});
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(path);
            // Accepting after selectFile makes the dialog return that path to the command.
            QMetaObject::invokeMethod(dialog, "accept");
        }
    };
    QTimer::singleShot(0, *answer);
}

// "|" separates description and pattern pairs, and ";" inside a pattern becomes a space. Pairs are
// joined with ";;". A description without the pattern list gets the list appended in parentheses.
// A description that is the list itself is not repeated, so "(*.jpg;*.bmp)|*.jpg;*.bmp" gives
// "(*.jpg *.bmp)". A description with different parentheses keeps them and gains the list.
TEST(OpenFileDialogFilter, ShowsEachPatternListOnce) {
    const struct {
        const char* filter;
        const char* qtFilter;
    } cases[] = {
        {"(*.jpg;*.bmp)|*.jpg;*.bmp", "(*.jpg *.bmp)"},
        {"Images (*.png *.gif)|*.png;*.gif", "Images (*.png *.gif)"},
        {"Images|*.png;*.jpg|All|*.*", "Images (*.png *.jpg);;All (*.*)"},
        {"Pictures (*.png)|*.png;*.gif", "Pictures (*.png) (*.png *.gif)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenFileDialog::QtFilter(c.filter), QString::fromUtf8(c.qtFilter)) << c.filter;
    }
}

TEST_F(AppFixture, LoadImageCancelledChangesNothing) {
    // Seeded so the test can show that cancelling the dialog leaves the stored image bytes as they
    // were.
    values.imageBytes.Set({1, 2, 3});
    AnswerFileDialog({});
    window->LoadImageCommand();
    QTest::qWait(50);
    EXPECT_TRUE(recording->Jobs().empty());
    EXPECT_EQ(values.imageBytes.Get(), (Bytes{1, 2, 3}));
}

TEST_F(AppFixture, LoadImageSendsFileCompressedOrAsItIs) {
    const Bytes png = PngBytes(30, 10, 0x123456);
    const QString path = directory.filePath("picture.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<qint64>(png.size()));
    file.close();

    AnswerFileDialog(path);
    window->LoadImageCommand();
    ASSERT_TRUE(WaitForJobs(1));
    // With compress checked, a PNG file goes as JPEG, and the picture control shows the bytes
    // sent, not the file's own bytes.
    EXPECT_TRUE(IsJpeg(recording->Jobs()[0].second));
    EXPECT_EQ(window->Controls().picture->Picture(), recording->Jobs()[0].second);

    window->Controls().compress->setChecked(false);
    AnswerFileDialog(path);
    window->LoadImageCommand();
    ASSERT_TRUE(WaitForJobs(2));
    EXPECT_EQ(recording->Jobs()[1].first, 1);
    // With compress unchecked, the file's bytes go unchanged, with the same first value 1 as
    // before.
    EXPECT_EQ(recording->Jobs()[1].second, png);
    EXPECT_EQ(window->Controls().picture->Picture(), png);
}

TEST_F(AppFixture, RecogniseAddressNeedsAnAddress) {
    // No address was set, so the command gives a message and starts no job.
    window->RecogniseAddressCommand();
    const auto messages = recording->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, Cp936("请输入Url图片地址"));
    EXPECT_EQ(messages[0].icon, MessageIcon::kStop);
    EXPECT_EQ(messages[0].title, Cp936("信息："));
    QTest::qWait(50);
    EXPECT_TRUE(recording->Jobs().empty());
}

TEST_F(AppFixture, RecogniseAddressShowsFetchedImageAndSendsTheAddress) {
    values.imageBytes.Set({7, 7, 7});
    fetchedBody = PngBytes(3, 3, 0xABCDEF);
    // An address with "?" and "&" is expected to reach the fetch unchanged.
    window->WorkerServices().SetControlText("url", Text("https://example.test/a.png?x=1&y=2"));
    window->RecogniseAddressCommand();
    EXPECT_EQ(recording->fetchedAddresses, std::vector<Text>{"https://example.test/a.png?x=1&y=2"});
    EXPECT_EQ(window->Controls().picture->Picture(), fetchedBody);
    ASSERT_TRUE(WaitForJobs(1));
    // The address command sends 2 where loaded files send 1. values.imageBytes keeps 7,7,7, so the
    // fetched picture is shown but not stored there.
    EXPECT_EQ(recording->Jobs()[0].first, 2);
    EXPECT_EQ(values.imageBytes.Get(), (Bytes{7, 7, 7}));
}

}  // namespace
}  // namespace vt::test
