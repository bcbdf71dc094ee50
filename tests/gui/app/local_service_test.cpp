// The program's own service, found in each state a user meets: nothing on the port, a stale
// service of the user's own with certificates the program no longer trusts, and another program
// on the port. Real processes: veltrace-ocrd and a plain HTTP server.

#include "app/local_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>

#include "platform/curl/curl_downloader.h"
#include "platform/curl/curl_request_object.h"
#include "platform/port_holder.h"
#include "platform/script/sandboxed_script_engine.h"
#include "platform/service_starter.h"
#include "support/https_fixture.h"
#include "support/ocr_service_process.h"
#include "support/recording_main_window.h"
#include "token/token_store.h"

// Passed to posix_spawnp below, so the HTTP server gets this process's environment, including the
// XDG folders set in SetUp.
extern char** environ;

namespace vt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets a new temporary home, a new program folder and a newly prepared LocalService.
class LocalServiceTest : public testing::Test {
  protected:
    // A fresh user: the XDG folders in a temporary home, the service beside the program.
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        const fs::path home = home_.path().toStdString();
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
        const fs::path program = home / "program";
        fs::create_directories(program);
        // The service binary is linked into the program folder under the name veltrace-ocrd, the
        // folder that is handed to Prepare.
        fs::create_symlink(VT_OCRD_BINARY, program / "veltrace-ocrd");
        service_ = LocalService::Prepare(program);
        // Made after the certificates, so that they trust the user's new CA.
        downloader_ = std::make_unique<CurlDownloader>();
        requestObjects_ = std::make_unique<CurlRequestObjectFactory>();
        context_.window = &window_;
        context_.values = &values_;
        context_.downloader = downloader_.get();
        context_.requestObjects = requestObjects_.get();
        context_.scriptEngines = SandboxedScriptEngines();
        context_.settingsDirectory = program;
    }

    // Stops whatever listens on the context's port, whichever process it is, and allows it 10 s to
    // stop. A port with no listener is left alone.
    void StopWhatListens() {
        const PortHolder holder = FindPortHolder(context_.service.port);
        if (holder.listening) {
            EXPECT_TRUE(StopService(holder.pid, context_.service.port, 10s));
        }
    }

    // Declared first, so the temporary home is built before the other members and destroyed after
    // them.
    QTemporaryDir home_;
    LocalService service_;
    test::RecordingMainWindow window_;
    ProcessValues values_;
    std::unique_ptr<CurlDownloader> downloader_;
    std::unique_ptr<CurlRequestObjectFactory> requestObjects_;
    // Holds raw pointers to window_, values_ and the downloaders. Declared last, it is destroyed
    // before the objects it points to.
    WorkerContext context_;
};

// The stale service runs with a certificate set other than the one Prepare made. Recover must put
// a new process on the same port (a different pid) and obtain a token from it. After that, the
// first EnsureRunning starts the service, the second finds it ready, and no message is shown.
TEST_F(LocalServiceTest, AStaleServiceIsReplacedAndAMissingOneStarted) {
    test::TestCertificates oldCertificates;  // of a certificate folder since made anew
    test::OcrServiceProcess stale(VT_OCRD_BINARY, oldCertificates);
    context_.service.port = stale.Port();
    const int stalePid = FindPortHolder(stale.Port()).pid;

    EXPECT_TRUE(service_.Recover(context_));
    EXPECT_NE(FindPortHolder(stale.Port()).pid, stalePid);
    EXPECT_FALSE(values_.accessToken.Get().empty()) << "no token from the new service";

    StopWhatListens();
    EXPECT_EQ(service_.EnsureRunning(context_), ServiceState::kStarted);
    EXPECT_EQ(service_.EnsureRunning(context_), ServiceState::kReady);
    EXPECT_TRUE(window_.Messages().empty());
    StopWhatListens();
}

TEST_F(LocalServiceTest, AnotherProgramOnThePortIsNamed) {
    context_.service.port = test::ClosedPort();
    const std::string port = std::to_string(context_.service.port);
    const char* const argv[] = {"python3",   "-m",         "http.server", "--bind",
                                "127.0.0.1", port.c_str(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // The server's log goes to /dev/null, since stderr is opened there.
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t other = 0;
    ASSERT_EQ(::posix_spawnp(&other, argv[0], &quiet, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&quiet);
    // Up to 100 rounds of a 100 ms probe plus a 100 ms sleep: roughly 20 s at most for the server
    // to start listening.
    for (int i = 0; i < 100 && !SomethingListens(context_.service.port, 100ms); ++i) {
        std::this_thread::sleep_for(100ms);
    }

    // EnsureRunning and Recover both meet the foreign listener, and each reports it once, so two
    // identical messages are expected.
    EXPECT_EQ(service_.EnsureRunning(context_), ServiceState::kUnavailable);
    EXPECT_FALSE(service_.Recover(context_));

    const test::RecordedMessage told{
        "识别服务的端口 " + port + " 已被其他程序占用：python3（进程号 " + std::to_string(other) +
            "），截图识别暂不可用。\r\n请关闭该程序后再截图。",
        MessageIcon::kStop, "澄溪提示："};
    EXPECT_EQ(window_.Messages(), std::vector({told, told}));
    ::kill(other, SIGTERM);
    ::waitpid(other, nullptr, 0);
}

}  // namespace
}  // namespace vt
