// The commands of the main window. All run on the GUI thread; recognition runs on a worker.

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "app/dropped_pictures.h"
#include "app/main_window.h"
#include "app/recognition_notice.h"
#include "app/result_file.h"
#include "imaging/reencode.h"
#include "platform/file_error_text.h"
#include "platform/qt/control_text.h"
#include "platform/qt/message_box.h"
#include "text/codepage.h"

namespace vt {
namespace {

// How long the capture command waits after hiding the window, so that it is off the screen
// before the screen is frozen.
constexpr int kHideDelayMs = 300;
constexpr int kProgressPeriodMs = 300;
// How often a waiting dropped file looks whether the recognition before it has ended.
constexpr int kNextFilePollMs = 100;
// Largest image file the load-image command reads; larger files count as unreadable.
constexpr qint64 kMaxImageFileBytes = qint64{64} << 20;

constexpr char kImageFilter[] =
    "(*.jpg;*.bmp;*.ico;*.png;*.gif;*.cur)|*.jpg;*.bmp;*.ico;*.png;*.gif;*.cur";

// Waits while the GUI thread goes on handling events.
void Pause(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The whole file, or empty bytes when it cannot be read or is too large.
Bytes ReadImageFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxImageFileBytes) return {};
    const QByteArray data = file.read(kMaxImageFileBytes + 1);
    if (data.size() > kMaxImageFileBytes) return {};
    return Bytes(data.begin(), data.end());
}

Text Cp936(const char* utf8) {
    return Utf8ToCp936(utf8);
}

}  // namespace

void MainWindow::CaptureCommand() {
    // F4 pressed again while the overlay is up must not start a capture inside the capture.
    if (capturing_ || destroyed_) return;
    capturing_ = true;
    if (controls_.hideWhileCapturing->isChecked()) {
        stepAside_.StepAside();
        Pause(kHideDelayMs);
        if (destroyed_) return;  // ended during the pause
    }
    const int captured = services_.startCapture();
    // The program may have ended while the overlay was up.
    if (destroyed_) return;
    if (captured == 0) {
        stepAside_.ComeBack();
        capturing_ = false;
        return;
    }
    controls_.picture->SetPicture(services_.capturedBmp());
    services_.values->imageBytes.Set(controls_.picture->Picture());
    stepAside_.ComeBack();
    CompressImageBytes();  // the picture box keeps showing the BMP
    StartRecognition(1);
    capturing_ = false;
}

void MainWindow::BringForward() {
    if (capturing_ || destroyed_) return;
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::CompressImageBytes() {
    if (!controls_.compress->isChecked()) return;
    Bytes jpeg;
    if (ReencodeImage(*services_.values->imageBytes.Snapshot(), kJpeg, {}, &jpeg)) {
        services_.values->imageBytes.Set(std::move(jpeg));
    }
}

void MainWindow::StartRecognition(int mode) {
    controls_.progress->setValue(0);
    SetTimerPeriod(*controls_.timer, kProgressPeriodMs);
    textBeforeJob_ = controls_.resultBox->toPlainText();
    ++*runningJobs_;
    if (StartThreadOrTell([job = services_.recognitionJob, mode, running = runningJobs_,
                           window = QPointer<MainWindow>(this)] {
            const Text failure = job(mode);
            --*running;
            // The window is looked at on the GUI thread, where it may have been deleted meanwhile.
            QCoreApplication* application = QCoreApplication::instance();
            if (application == nullptr) return;  // the program has ended
            QMetaObject::invokeMethod(
                application,
                [window, mode, failure] {
                    if (window) window->RecognitionEnded(mode, failure);
                },
                Qt::QueuedConnection);
        })) {
        return;
    }
    --*runningJobs_;
    // No job runs, so none will stop the progress display.
    SetTimerPeriod(*controls_.timer, 0);
}

void MainWindow::RecognitionEnded(int mode, const Text& failure) {
    if (mode != 1 || destroyed_ || !notify_->isChecked()) return;
    const RecognitionNotice notice =
        NoticeOf(textBeforeJob_, controls_.resultBox->toPlainText(), ToQString(failure));
    notification_.Show(notice.summary, notice.body);
}

void MainWindow::ProgressTick() {
    QProgressBar* bar = controls_.progress;
    // A bar at 100 ignores the step beyond its range, as a full bar stays full.
    bar->setValue(bar->value() + 20);
    if (bar->value() == 100) bar->setValue(0);
}

void MainWindow::SaveCommand() {
    const QString name = ResultFileStem(QDateTime::currentDateTime()) + QStringLiteral(".txt");
    const std::filesystem::path file = services_.resultDirectory / name.toStdString();
    if (!services_.resultsBesideProgram) {
        std::error_code ignored;  // a folder that cannot be made fails the write below
        std::filesystem::create_directories(services_.resultDirectory, ignored);
    }
    const QString text = controls_.resultBox->toPlainText().replace('\n', QStringLiteral("\r\n"));
    std::error_code failure;
    if (AppendResultText(file, text.toStdString(), &failure)) {
        ShowMessageBox(services_.resultsBesideProgram
                           ? Cp936("导出成功,文件保存在软件所在目录\r\n") + FromQString(name)
                           : Cp936("导出成功,文件保存在文档目录\r\n") + Utf8ToCp936(file.string()),
                       MessageIcon::kNone);
    } else {
        ShowMessageBox(Cp936("导出失败,无法写入文件\r\n") + Utf8ToCp936(file.string()) +
                           Cp936("\r\n原因：") + Utf8ToCp936(FileErrorText(failure)),
                       MessageIcon::kStop);
    }
}

void MainWindow::ClearCommand() {
    WriteControlText(controls_.resultBox, {});
}

void MainWindow::ViewCommand() {
    if (controls_.picture->Picture().empty()) {
        ShowMessageBox(Cp936("无截图数据："), MessageIcon::kStop, Cp936("澄溪提示："));
        return;
    }
    OpenViewer();
}

void MainWindow::OpenViewer() {
    // One viewer at a time: opening it again brings it forward and fits it anew.
    if (viewer_) {
        viewer_->showNormal();
        viewer_->raise();
        viewer_->activateWindow();
        viewer_->StartFit(1);
        return;
    }
    viewer_ = new ViewerWindow(controls_.picture);
    viewer_->show();
}

void MainWindow::LoadImageCommand() {
    controls_.fileDialog->SetFilter(Cp936(kImageFilter));
    if (!controls_.fileDialog->Open(this)) return;
    SendPicture(ReadImageFile(controls_.fileDialog->FileName()));
}

void MainWindow::SendPicture(Bytes picture) {
    services_.values->imageBytes.Set(std::move(picture));
    CompressImageBytes();
    controls_.picture->SetPicture(services_.values->imageBytes.Get());
    StartRecognition(1);
}

void MainWindow::ReadPicturesCommand(const QMimeData& data) {
    if (destroyed_) return;
    const QStringList files = LocalFilesOf(data);
    if (!files.isEmpty()) {
        waitingFiles_ += files;
        filesInDrop_ = static_cast<int>(waitingFiles_.size());
        ReadNextFile();
        return;
    }
    const Bytes pasted = PastedImageOf(data);
    if (pasted.empty()) {
        ShowStatus(QStringLiteral("剪贴板里没有图片"));
        return;
    }
    SendOutsidePicture(pasted, QStringLiteral("粘贴的图片"));
}

void MainWindow::PasteCommand() {
    if (const QMimeData* data = QApplication::clipboard()->mimeData()) ReadPicturesCommand(*data);
}

void MainWindow::ReadNextFile() {
    if (waitingFiles_.isEmpty() || destroyed_) return;
    // Every job reads imageBytes once it runs, so a file waits for the job before it.
    if (*runningJobs_ > 0 || capturing_) {
        nextFile_.start(kNextFilePollMs);
        return;
    }
    const QString file = waitingFiles_.takeFirst();
    const QString name = QFileInfo(file).fileName();
    if (filesInDrop_ > 1) {
        ShowStatus(QStringLiteral("识别 %1/%2：%3")
                       .arg(filesInDrop_ - waitingFiles_.size())
                       .arg(filesInDrop_)
                       .arg(name));
    }
    SendOutsidePicture(ReadImageFile(file), name);
    if (!waitingFiles_.isEmpty()) nextFile_.start(kNextFilePollMs);
}

void MainWindow::SendOutsidePicture(const Bytes& picture, const QString& name) {
    const std::optional<FittedPicture> fitted = FitForService(picture);
    if (!fitted) {
        ShowMessageBox(Cp936("无法识别这个文件：") + FromQString(name) +
                           Cp936("\r\n它不是图片，或已损坏、过大而无法读取。"),
                       MessageIcon::kStop);
        return;
    }
    if (fitted->remade) {
        ShowStatus(QStringLiteral("图片过大，已缩小为 %1×%2")
                       .arg(fitted->size.width())
                       .arg(fitted->size.height()));
    }
    SendPicture(fitted->bytes);
}

void MainWindow::RecogniseAddressCommand() {
    const Text address = ReadControlText(controls_.url);
    if (address.empty()) {
        ShowMessageBox(Cp936("请输入Url图片地址"), MessageIcon::kStop);
        return;
    }
    // Blocks the GUI thread until the image has arrived or the fetch has failed.
    controls_.picture->SetPicture(services_.fetchAddress(address));
    StartRecognition(2);
}

}  // namespace vt
