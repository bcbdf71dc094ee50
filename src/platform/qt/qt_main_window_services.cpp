/*
 * Carries each window service out on the GUI thread through RunOnGuiThread, so lambdas can capture
 * locals by reference: the call returns only after the task has run or been dropped. Controls are
 * looked up by object name under a guarded window pointer, so a destroyed window or control turns
 * a call into a no-op. The free functions at the end start worker threads and set timer periods.
 */
#include "platform/qt/qt_main_window_services.h"

#include "platform/qt/control_text.h"
#include "platform/qt/gui_thread.h"
#include "platform/qt/message_box.h"
#include "text/codepage.h"

namespace vt {

QtMainWindowServices::QtMainWindowServices(QWidget* window, QProgressBar* progressBar,
                                           QTimer* timer, std::function<void()> destroyWindow)
    : window_(window),
      progressBar_(progressBar),
      timer_(timer),
      destroyWindow_(std::move(destroyWindow)) {}

QObject* QtMainWindowServices::Find(std::string_view control) const {
    // window_ is a QPointer, which is null once the window is destroyed.
    if (!window_) return nullptr;
    // findChild searches all descendants by default, not only direct children.
    return window_->findChild<QObject*>(
        QString::fromUtf8(control.data(), static_cast<qsizetype>(control.size())));
}

Text QtMainWindowServices::ControlText(std::string_view control) {
    Text text;
    RunOnGuiThread([&] {
        // text stays empty when the control is missing or GUI calls are shut down.
        if (QObject* found = Find(control)) text = ReadControlText(found);
    });
    return text;
}

void QtMainWindowServices::SetControlText(std::string_view control, const Text& text) {
    RunOnGuiThread([&] {
        if (QObject* found = Find(control)) WriteControlText(found, text);
    });
}

void QtMainWindowServices::AppendControlText(std::string_view control, const Text& text) {
    RunOnGuiThread([&] {
        // The vt:: qualifier reaches the free function, which the member of the same name would
        // otherwise hide.
        if (QObject* found = Find(control)) vt::AppendControlText(found, text);
    });
}

void QtMainWindowServices::SetProgressPosition(int position) {
    RunOnGuiThread([&] {
        if (progressBar_) progressBar_->setValue(position);
    });
}

void QtMainWindowServices::SetTimerPeriod(int milliseconds) {
    RunOnGuiThread([&] {
        if (timer_) vt::SetTimerPeriod(*timer_, milliseconds);
    });
}

void QtMainWindowServices::ShowMessage(const Text& text, MessageIcon icon, const Text& title) {
    // Not wrapped, since ShowMessageBox marshals itself and may be called from any thread.
    ShowMessageBox(text, icon, title);
}

void QtMainWindowServices::DestroyMainWindow() {
    RunOnGuiThread(destroyWindow_);
}

void QtMainWindowServices::StartThread(std::function<void()> routine) {
    // The result is dropped; StartThreadOrTell has already told the user about a failure.
    StartThreadOrTell(std::move(routine));
}

bool StartThreadOrTell(std::function<void()> routine) {
    if (StartDetached(std::move(routine))) return true;
    // ShowMessageBox takes local text, so the UTF-8 literals are converted to CP936 first.
    ShowMessageBox(Utf8ToCp936("系统资源不足，无法启动后台任务，请关闭一些程序后重试。"),
                   MessageIcon::kStop, Utf8ToCp936("启动任务失败："));
    return false;
}

void SetTimerPeriod(QTimer& timer, int milliseconds) {
    // Negative periods stop the timer just as zero does.
    if (milliseconds <= 0) {
        timer.stop();
    } else {
        // QTimer::start restarts a running timer with the new interval.
        timer.start(milliseconds);
    }
}

}  // namespace vt
