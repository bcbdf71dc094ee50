// Pictures from outside the screen: files dropped on the main window, and pictures or files
// pasted with Ctrl+V, reach the recognition job as a loaded image file does.

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "app/dropped_pictures.h"
#include "app_fixture.h"
#include "platform/qt/image_decoder.h"

namespace vt::test {
namespace {

class DropTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        window->Controls().compress->setChecked(false);  // the file's own bytes are sent
        // The Ctrl+V tests send keys to the window's widgets, so the window is made active first,
        // and setup fails early if it never becomes active.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Writes into the fixture's directory. A failure to open is recorded by EXPECT, but the path
    // is still returned.
    QString WriteFile(const QString& name, const Bytes& bytes) {
        const QString path = directory.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    // A drag that enters the window and is dropped on it, as the platform delivers one.
    bool Drop(const QList<QUrl>& urls) {
        // The data lives on the stack for the whole method, which is enough because sendEvent
        // delivers both events before returning.
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = window->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        // Only an accepted enter is followed by a drop, as on the platform. Returning false lets a
        // test check that a drag is refused.
        if (!enter.isAccepted()) return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        return true;
    }

    void PressCtrlV() {
        QTest::keyClick(window->Controls().captureButton, Qt::Key_V, Qt::ControlModifier);
    }

    QString Status() const { return window->Controls().statusLabel->text(); }
};

// Decodes sent bytes to pixels, because a picture taken from the clipboard is compared as an image
// rather than as an encoding.
QImage Decoded(const Bytes& bytes) {
    return DecodeImage(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                  static_cast<qsizetype>(bytes.size())));
}

TEST_F(DropTest, DroppedPngAndJpegAreSentAsLoadedFilesAre) {
    const Bytes png = PngBytes(40, 20, 0x336699);
    const Bytes jpeg = JpegBytes(30, 30, 0x996633);
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(WriteFile("page.png", png))}));
    ASSERT_TRUE(WaitForJobs(1));
    // With compress unchecked, the dropped file's exact bytes go out with first value 1, as with a
    // loaded file.
    EXPECT_EQ(recording->Jobs()[0], std::make_pair(1, png));
    EXPECT_EQ(window->Controls().picture->Picture(), png);

    ASSERT_TRUE(Drop({QUrl::fromLocalFile(WriteFile("photo.jpg", jpeg))}));
    ASSERT_TRUE(WaitForJobs(2));
    EXPECT_EQ(recording->Jobs()[1], std::make_pair(1, jpeg));

    // With 压缩图片 checked the picture goes as JPEG, as from the load-image command.
    window->Controls().compress->setChecked(true);
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(WriteFile("page.png", png))}));
    ASSERT_TRUE(WaitForJobs(3));
    EXPECT_TRUE(IsJpeg(recording->Jobs()[2].second));
    EXPECT_TRUE(recording->Messages().empty());
}

TEST_F(DropTest, FileThatIsNoPictureIsNamedAndNotSent) {
    const std::string text = "just some notes\n";
    ASSERT_TRUE(
        Drop({QUrl::fromLocalFile(WriteFile("notes.txt", Bytes(text.begin(), text.end())))}));
    QTest::qWait(50);
    EXPECT_TRUE(recording->Jobs().empty());
    const auto messages = recording->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, MessageIcon::kStop);
    EXPECT_NE(messages[0].text.find("notes.txt"), Text::npos);
}

TEST_F(DropTest, SeveralFilesAreReadInTurnEachAfterTheJobBefore) {
    const Bytes first = PngBytes(20, 20, 0x112233);
    const Bytes second = JpegBytes(25, 25, 0x445566);
    const std::string text = "not a picture";
    // With holdJobs set, the test expects the first job to keep running until ReleaseJobs().
    recording->holdJobs = true;
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(WriteFile("a.png", first)),
                      QUrl::fromLocalFile(WriteFile("b.txt", Bytes(text.begin(), text.end()))),
                      QUrl::fromLocalFile(WriteFile("c.jpg", second))}));
    ASSERT_TRUE(WaitForJobs(1));
    // The status counts every dropped file, including the one that is no picture: 1/3 while a.png
    // runs, and 3/3 once c.jpg is sent.
    EXPECT_TRUE(Status().contains(QStringLiteral("1/3")));
    // 300 ms gives the next file time to be sent if it did not wait, so the single job shows that
    // it does wait.
    QTest::qWait(300);
    EXPECT_EQ(recording->Jobs().size(), 1u);  // the next file waits for the running job
    EXPECT_EQ(values.imageBytes.Get(), first);

    recording->ReleaseJobs();
    ASSERT_TRUE(WaitForJobs(2));
    const auto jobs = recording->Jobs();
    EXPECT_EQ(jobs[0].second, first);
    EXPECT_EQ(jobs[1].second, second);
    EXPECT_EQ(recording->Messages().size(), 1u);  // b.txt
    EXPECT_TRUE(Status().contains(QStringLiteral("3/3")));
}

TEST_F(DropTest, DragWithoutFileOrPictureIsRefused) {
    EXPECT_FALSE(Drop({QUrl(QStringLiteral("https://example.org/picture.png"))}));
}

TEST_F(DropTest, CtrlVReadsThePictureOrTheFilesOnTheClipboard) {
    QImage image(50, 30, QImage::Format_RGB32);
    image.fill(0x208040);
    QApplication::clipboard()->setImage(image);
    PressCtrlV();
    ASSERT_TRUE(WaitForJobs(1));
    EXPECT_EQ(Decoded(recording->Jobs()[0].second), image);

    const Bytes png = PngBytes(16, 16, 0x808080);
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(WriteFile("copied.png", png))});
    QApplication::clipboard()->setMimeData(files);
    // Ctrl+V in the result box must hand the copied files to the job and leave the box's text
    // empty.
    window->Controls().resultBox->setFocus();  // the result box passes a picture on
    QTest::keyClick(window->Controls().resultBox, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitForJobs(2));
    EXPECT_EQ(recording->Jobs()[1].second, png);
    EXPECT_TRUE(window->Controls().resultBox->toPlainText().isEmpty());
}

TEST_F(DropTest, CtrlVWithOnlyTextSaysThereIsNoPicture) {
    QApplication::clipboard()->setText(QStringLiteral("plain words"));
    PressCtrlV();
    QTest::qWait(50);
    EXPECT_TRUE(recording->Jobs().empty());
    EXPECT_TRUE(Status().contains(QStringLiteral("剪贴板里没有图片")));
}

TEST_F(DropTest, PictureBeyondTheServiceIsScaledDownWithANote) {
    // See-through, as many screenshots of windows are: it must not turn black as JPEG.
    QImage clear(kMaxSentSide * 2, 40, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QByteArray wide;
    QBuffer buffer(&wide);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && clear.save(&buffer, "PNG"));
    ASSERT_TRUE(
        Drop({QUrl::fromLocalFile(WriteFile("wide.png", Bytes(wide.begin(), wide.end())))}));
    ASSERT_TRUE(WaitForJobs(1));
    const QImage sent = Decoded(recording->Jobs()[0].second);
    EXPECT_EQ(sent.size(), QSize(kMaxSentSide, 20));
    // A gray level above 240 at a sample pixel shows that the transparent area became light, not
    // black.
    EXPECT_GT(qGray(sent.pixel(100, 10)), 240);
    EXPECT_TRUE(Status().contains(QStringLiteral("8192×20")));
}

}  // namespace
}  // namespace vt::test
