#pragma once
// The main window: its controls, the handlers bound to their events and the commands.

#include <QAction>
#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>

#include "app/capture_hot_key.h"
#include "app/kept_settings.h"
#include "app/main_window_layout.h"
#include "app/shell_services.h"
#include "app/viewer_window.h"
#include "platform/dbus/desktop_notification.h"
#include "platform/qt/qt_main_window_services.h"
#include "platform/qt/window_step_aside.h"

namespace vt {

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindow(ShellServices services);

    const MainWindowControls& Controls() const { return controls_; }
    // "保留换行" in the result box's context menu.
    QAction* KeepLineBreaksAction() const { return keepLineBreaks_; }
    // "识别完成后通知" in the same menu, above it: a desktop notification after each picture read.
    QAction* NotifyAction() const { return notify_; }
    // The window as the worker routines see it; usable from any thread.
    MainWindowServices& WorkerServices() { return workerServices_; }
    ViewerWindow* Viewer() const { return viewer_; }

    // The created handler: starts the token check, registers the F4 hot key, sets deviceId.
    void OnCreated();
    // Destroys the window as far as the user can tell: it disappears for good and
    // destroyRequested() is raised, which ends the program. The object itself stays valid.
    void Destroy();
    bool Destroyed() const { return destroyed_; }

    // The commands, each bound to its control's event.
    void CaptureCommand();
    void SaveCommand();
    void ClearCommand();
    void ViewCommand();
    // Shows the window in front, unless a capture keeps it hidden or it has been destroyed.
    void BringForward();
    void OpenViewer();
    void LoadImageCommand();
    // Reads the pictures of a drop or a paste: image files one after the other, each once the
    // recognition before it has ended, or image data. The status line says what is done.
    void ReadPicturesCommand(const QMimeData& data);
    // Ctrl+V: the picture on the clipboard, or the image files copied there.
    void PasteCommand();
    void RecogniseAddressCommand();
    void ProgressTick();
    // The last steps of every command that sends something for recognition: the progress
    // display starts and the job starts on a new worker thread in `mode` (1 image, 2 address).
    void StartRecognition(int mode);
    // A job has ended; `failure` is why no text could be read (local text), or empty.
    void RecognitionEnded(int mode, const Text& failure);

  signals:
    void destroyRequested();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BindEvents();
    // The switches that are kept across starts take their stored state.
    void KeepSettings();
    // The result box's own context menu with "识别完成后通知" and "保留换行" below it.
    void ShowResultMenu(const QPoint& position);
    void CopyResultToClipboard();
    void ShowHotKeyMode(CaptureHotKey::Mode mode);
    // Another text in the status line (the token check's, a dropped picture's) stays a few
    // seconds once drawn, then the line says again how F4 works (its caption on X11); its tool
    // tip says so all along.
    void ReturnToHotKeyHint();
    QString IdleStatus() const;
    // Compresses imageBytes as JPEG when 选择框1 is checked; a failed re-encoding keeps them.
    void CompressImageBytes();
    // The load-image command's last steps for the bytes of a picture.
    void SendPicture(Bytes picture);
    // Sends the next waiting file once no recognition runs; polls while files wait.
    void ReadNextFile();
    // Sends a picture from outside when it is one, made to fit the service; says why not else.
    void SendOutsidePicture(const Bytes& picture, const QString& name);
    void ShowStatus(const QString& text);

    ShellServices services_;
    MainWindowControls controls_;
    QtMainWindowServices workerServices_;
    QAction* keepLineBreaks_;
    QAction* notify_;
    DesktopNotification notification_;
    QString textBeforeJob_;  // the result box's text when the last job started
    KeptSwitches keptSwitches_;
    WindowStepAside stepAside_;
    std::unique_ptr<CaptureHotKey> hotKey_;
    QString hotKeyHint_;  // the status line's text for the F4 mode; empty on X11
    QTimer hintReturn_;
    QPointer<ViewerWindow> viewer_;
    QStringList waitingFiles_;
    int filesInDrop_ = 0;
    QTimer nextFile_;
    // Recognition jobs started and not yet ended; shared with the jobs, which may outlive it.
    std::shared_ptr<std::atomic<int>> runningJobs_ = std::make_shared<std::atomic<int>>(0);
    bool capturing_ = false;
    bool destroyed_ = false;
};

}  // namespace vt
