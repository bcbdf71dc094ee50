#include "app/session_start.h"

#include <QTimer>

#include "app/main_window.h"
#include "platform/dbus/session_program.h"

namespace vt {

SessionStart::SessionStart(bool capture)
    : program_(std::make_unique<SessionProgram>()), capture_(capture) {
    if (program_->Register()) return;
    program_.reset();
    // Another program has the session. Should it not answer (it is ending), this start runs on
    // its own, out of reach of later starts.
    handedOver_ = AskRunningProgram(capture_ ? ProgramRequest::kCapture : ProgramRequest::kShow);
}

SessionStart::~SessionStart() = default;

void SessionStart::Serve(MainWindow& window) {
    // A program on its way out takes no more requests: a later start becomes the program.
    QObject::connect(&window, &MainWindow::destroyRequested, [this] { program_.reset(); });
    if (program_) {
        program_->SetHandler([&window](ProgramRequest request) {
            if (request == ProgramRequest::kCapture) {
                window.CaptureCommand();
            } else {
                window.BringForward();
            }
        });
    }
    if (capture_) QTimer::singleShot(0, &window, &MainWindow::CaptureCommand);
}

}  // namespace vt
