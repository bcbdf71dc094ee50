// The start routine of veltrace: the process-wide values, the main window, the event loop and
// the release routine.

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "app/local_service.h"
#include "app/main_window.h"
#include "app/session_start.h"
#include "capture/capture_state.h"
#include "capture/start_capture.h"
#include "http/inet_client.h"
#include "platform/curl/curl_downloader.h"
#include "platform/curl/curl_inet_api.h"
#include "platform/curl/curl_request_object.h"
#include "platform/large_buffers.h"
#include "platform/program_dir.h"
#include "platform/qt/chinese_translations.h"
#include "platform/qt/clipboard_handover.h"
#include "platform/qt/clipboard_qt.h"
#include "platform/qt/documents_folder.h"
#include "platform/qt/gui_thread.h"
#include "platform/script/sandboxed_script_engine.h"
#include "platform/user_folders.h"
#include "recognition/recognition_job.h"
#include "token/token_store.h"
#include "token/worker_context.h"
#include "veltrace_config.h"

namespace vt {
namespace {

// How long the release routine waits for a clipboard manager to take the clipboard text.
constexpr int kClipboardHandOverMs = 3000;

void UseChineseFont() {
    const QString family = QStringLiteral("Noto Sans CJK SC");
    if (!QFontDatabase::families().contains(family)) return;
    QFont font = QApplication::font();
    font.setFamily(family);
    QApplication::setFont(font);
}

// The values and adapters that worker threads use. They are made once and never freed: a
// detached worker may still use them while the process ends.
struct ProcessWide {
    ProcessValues values;
    QtClipboard clipboard;
    CurlDownloader downloader;
    CurlRequestObjectFactory requestObjects;
    CurlInetApi inet;
    WorkerContext context;
};

ShellServices WireShell(ProcessWide& shared, const UserFileLocations& files,
                        const LocalService& localService) {
    ShellServices services;
    services.values = &shared.values;
    services.clipboard = &shared.clipboard;
    services.resultDirectory = files.resultDirectory;
    services.resultsBesideProgram = files.besideProgram;
    services.settingsFile = files.settingsDirectory / "log.ini";
    services.startCapture = [] { return StartCapture(false, std::nullopt, 0, 0); };
    services.capturedBmp = [] { return TakeCapturedBmp(); };
    services.recognitionJob = [context = &shared.context](int mode) {
        return RecognitionJob(*context, mode);
    };
    services.fetchAddress = [inet = &shared.inet](const Text& url) {
        return InetClient(*inet, url);
    };
    // The token check needs the service; without it the check would store an empty token. A
    // replaced service may not know the cached token: a new one is fetched first, and the check
    // keeps it.
    services.checkToken = [context = &shared.context, localService] {
        const ServiceState state = localService.EnsureRunning(*context);
        if (state == ServiceState::kUnavailable) return;
        if (state == ServiceState::kReplaced) FetchNewToken(*context);
        CheckToken(*context);
    };
    return services;
}

// Runs once the event loop has ended: workers can no longer reach a widget, the windows close,
// the clipboard text is handed to a clipboard manager, and the shared values are emptied. The
// process then ends at once with code 0, without running destructors that a detached worker
// could race with.
[[noreturn]] void Release(ProcessWide& shared) {
    ShutDownGuiCalls();
    QApplication::closeAllWindows();
    HandClipboardToManager(kClipboardHandOverMs);
    shared.values.accessToken.Set({});
    shared.values.deviceId.Set({});
    shared.values.imageBytes.Set({});
    ReleaseCaptureState();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace
}  // namespace vt

int main(int argc, char** argv) {
    using namespace vt;
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const std::variant<CommandLine, int> commandLine = ReadCommandLine(arguments);
    if (const int* exitCode = std::get_if<int>(&commandLine)) return *exitCode;
    KeepLargeBuffersOnHeap();
    QApplication app(argc, argv);
    // A start that hands its request to the running program ends before any start-up work.
    SessionStart session(std::get<CommandLine>(commandLine).capture);
    if (session.HandedOver()) return 0;
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QString::fromUtf8(config::kAppId));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("veltrace")));
    InstallChineseQtTranslations(app);
    UseChineseFont();

    const UserFileLocations files = ChooseUserFileLocations(ProgramDirectory(), DocumentsFolder());
    if (!files.besideProgram) MakePrivateDirectory(files.settingsDirectory);
    const LocalService localService = LocalService::Prepare(ProgramDirectory());

    auto* shared = new ProcessWide;
    CreateCaptureState();
    auto* window = new MainWindow(WireShell(*shared, files, localService));
    WorkerContext& context = shared->context;
    context.window = &window->WorkerServices();
    context.values = &shared->values;
    context.downloader = &shared->downloader;
    context.requestObjects = &shared->requestObjects;
    context.scriptEngines = SandboxedScriptEngines();
    context.settingsDirectory = files.settingsDirectory;
    context.recoverService = [&context, localService] { return localService.Recover(context); };
    // Destroying the main window ends the program.
    QObject::connect(window, &MainWindow::destroyRequested, [] {
        ShutDownGuiCalls();
        QCoreApplication::exit(0);
    });

    window->show();
    window->OnCreated();
    session.Serve(*window);
    QApplication::exec();
    Release(*shared);
}
