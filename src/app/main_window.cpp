#include "app/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>

#include "app/dropped_pictures.h"
#include "app/outer_size.h"
#include "text/codepage.h"

namespace vt {
namespace {

// How long a message in the status line stays before the F4 hint comes back.
constexpr int kStatusMessageMs = 4000;
// What the status line shows when it has nothing to say.
constexpr char kStatusCaption[] = "澄溪";

}  // namespace

MainWindow::MainWindow(ShellServices services)
    : services_(std::move(services)),
      controls_(BuildMainWindowControls(this)),
      workerServices_(this, controls_.progress, controls_.timer, [this] { Destroy(); }),
      keepLineBreaks_(new QAction(QStringLiteral("保留换行"), this)),
      notify_(new QAction(QStringLiteral("识别完成后通知"), this)),
      keptSwitches_(services_.settingsFile),
      stepAside_(*this) {
    setWindowTitle(QString::fromUtf8(kMainWindowTitle));
    move(kDesignPosition);
    SetOuterSize(this, kMainWindowOuterSize);
    keepLineBreaks_->setObjectName(QStringLiteral("保留换行"));
    keepLineBreaks_->setCheckable(true);
    notify_->setObjectName(QStringLiteral("识别完成后通知"));
    notify_->setCheckable(true);
    notify_->setChecked(true);
    hintReturn_.setSingleShot(true);
    hintReturn_.setInterval(kStatusMessageMs);
    nextFile_.setSingleShot(true);
    setAcceptDrops(true);
    BindEvents();
    KeepSettings();
}

void MainWindow::BindEvents() {
    const MainWindowControls& c = controls_;
    connect(c.captureButton, &QPushButton::clicked, this, &MainWindow::CaptureCommand);
    connect(c.saveButton, &QPushButton::clicked, this, &MainWindow::SaveCommand);
    connect(c.clearButton, &QPushButton::clicked, this, &MainWindow::ClearCommand);
    connect(c.loadImageButton, &QPushButton::clicked, this, &MainWindow::LoadImageCommand);
    connect(c.recogniseUrlButton, &QPushButton::clicked, this,
            &MainWindow::RecogniseAddressCommand);
    connect(c.resultBox, &QPlainTextEdit::textChanged, this, &MainWindow::CopyResultToClipboard);
    connect(c.update, &StoredText::textChanged, this, &MainWindow::Destroy);
    connect(c.timer, &QTimer::timeout, this, &MainWindow::ProgressTick);
    connect(c.viewLink, &HyperlinkLabel::leftButtonPressed, this, &MainWindow::ViewCommand);
    connect(c.picture, &PictureBox::doubleClicked, this, &MainWindow::OpenViewer);
    c.resultBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(c.resultBox, &QWidget::customContextMenuRequested, this, &MainWindow::ShowResultMenu);
    connect(keepLineBreaks_, &QAction::toggled, this,
            [values = services_.values](bool on) { values->keepLineBreaks = on; });
    connect(&hintReturn_, &QTimer::timeout, this, &MainWindow::ReturnToHotKeyHint);
    c.statusLabel->installEventFilter(this);
    connect(&nextFile_, &QTimer::timeout, this, &MainWindow::ReadNextFile);
    connect(&notification_, &DesktopNotification::clicked, this, &MainWindow::BringForward);
    // Ctrl+V anywhere in the window; the result box keeps pasting text unless a picture waits.
    connect(new QShortcut(QKeySequence::Paste, this), &QShortcut::activated, this,
            &MainWindow::PasteCommand);
    c.resultBox->installEventFilter(this);
}

void MainWindow::KeepSettings() {
    keptSwitches_.Keep(keepLineBreaks_, setting::kKeepLineBreaks);
    keptSwitches_.Keep(notify_, setting::kNotifyWhenDone);
    keptSwitches_.Keep(controls_.compress, setting::kCompressImage);
    keptSwitches_.Keep(controls_.hideWhileCapturing, setting::kHideWhileCapturing);
}

void MainWindow::ShowResultMenu(const QPoint& position) {
    const std::unique_ptr<QMenu> menu(controls_.resultBox->createStandardContextMenu(position));
    menu->addSeparator();
    menu->addAction(notify_);
    menu->addAction(keepLineBreaks_);  // last, where it has always been
    menu->exec(controls_.resultBox->viewport()->mapToGlobal(position));
}

void MainWindow::OnCreated() {
    if (services_.checkToken) StartThreadOrTell(services_.checkToken);
    // F4 reaches the capture command as the feedback of the hidden label 标签2. A key that
    // another program holds is ignored: the capture button still works. Where F4 needs the
    // desktop's help (Wayland), the status line says how it works in this session.
    hotKey_ = std::make_unique<CaptureHotKey>(
        [this] { CaptureCommand(); }, [this](CaptureHotKey::Mode mode) { ShowHotKeyMode(mode); });
    services_.values->deviceId.Set(Text(kDeviceIdentifier));
}

void MainWindow::ShowHotKeyMode(CaptureHotKey::Mode mode) {
    hotKeyHint_ = CaptureHotKey::StatusText(mode);
    controls_.statusLabel->setText(hotKeyHint_);
    controls_.statusLabel->setToolTip(CaptureHotKey::Explanation(mode));
}

QString MainWindow::IdleStatus() const {
    return hotKeyHint_.isEmpty() ? QString::fromUtf8(kStatusCaption) : hotKeyHint_;
}

void MainWindow::ReturnToHotKeyHint() {
    controls_.statusLabel->setText(IdleStatus());
}

void MainWindow::ShowStatus(const QString& text) {
    hintReturn_.stop();  // the new message gets its full time
    controls_.statusLabel->setText(text);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Counted from the first time the message is drawn, so that a hidden window loses none of it.
    if (watched == controls_.statusLabel && event->type() == QEvent::Paint &&
        controls_.statusLabel->text() != IdleStatus() && !hintReturn_.isActive()) {
        hintReturn_.start();
    }
    if (watched == controls_.resultBox && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        if (data != nullptr && (data->hasImage() || !LocalFilesOf(*data).isEmpty())) {
            ReadPicturesCommand(*data);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data->hasImage() || !LocalFilesOf(*data).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    ReadPicturesCommand(*event->mimeData());
}

void MainWindow::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    keptSwitches_.StoreMissing();
    controls_.timer->stop();
    hotKey_.reset();
    if (viewer_) viewer_->close();
    hide();
    emit destroyRequested();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    Destroy();
}

void MainWindow::CopyResultToClipboard() {
    // The clipboard gets the box's text with the platform's line breaks (LF).
    services_.clipboard->SetText(Utf8ToCp936(controls_.resultBox->toPlainText().toStdString()));
}

}  // namespace vt
