// Starting the local service on demand, with real processes: small shell scripts stand in for
// the service (listening, ending early, never listening) so that each way can be forced.

#include "platform/service_starter.h"

#include "platform/port_holder.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>
#include <thread>

namespace vt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Arguments: port, seconds before it listens, file that gets its process id.
constexpr const char* kListener = R"(#!/bin/sh
echo $$ >> "$3"
sleep "$2"
exec /usr/bin/python3 -c '
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen()
print("listening", flush=True)
time.sleep(120)' "$1"
)";

std::string Content(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads the whitespace-separated process ids the scripts append; a missing file gives none, and
// reading stops at the first token that is not a number.
std::vector<pid_t> ProcessIds(const fs::path& file) {
    std::vector<pid_t> pids;
    std::ifstream in(file);
    for (pid_t pid = 0; in >> pid;) pids.push_back(pid);
    return pids;
}

// Binding to port 0 on loopback lets the kernel choose a port, getsockname reads it back, and
// closing the socket leaves it free for the service under test.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Signal 0 only tests whether the process exists, so kill fails once it is gone; polls every 50 ms
// until the limit runs out.
bool GoneWithin(pid_t pid, std::chrono::seconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms)) {
        if (::kill(pid, 0) != 0) return true;
    }
    return false;
}

class ServiceStarterTest : public testing::Test {
  protected:
    void SetUp() override {
        // The folder name carries this process's id, so test binaries running side by side do not
        // share it; leftovers from an earlier run are removed first.
        folder = fs::path(testing::TempDir()) / ("starter-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // Terminates every process a script recorded, so listeners that sleep for 120 s do not
        // outlive the test; with pids left empty nothing is read.
        for (pid_t pid : ProcessIds(pids)) ::kill(pid, SIGTERM);
        fs::remove_all(folder);
    }

    fs::path Script(const std::string& name, const std::string& text) {
        const fs::path file = folder / name;
        std::ofstream(file) << text;
        // owner_all gives 0700, which makes the script executable.
        fs::permissions(file, fs::perms::owner_all);
        return file;
    }
    ServiceCommand Command(const fs::path& binary, std::vector<std::string> arguments = {}) {
        // The log's state folder does not exist yet, so a start must make it.
        return {binary, std::move(arguments), folder / "state" / "ocrd.log"};
    }

    fs::path folder;
    fs::path pids;
    int port = FreePort();
    std::string error;
};

TEST_F(ServiceStarterTest, ProgramsStartingTogetherStartOneDetachedService) {
    pids = folder / "pids";
    // The listener waits half a second before binding, which keeps the window in which both
    // callers see nothing listening wide open.
    const ServiceCommand command =
        Command(Script("listener", kListener), {std::to_string(port), "0.5", pids.string()});
    std::array<ServiceStart, 2> starts{};
    std::array<std::string, 2> errors;
    std::thread other(
        [&] { starts[1] = StartServiceUnlessListening(port, command, 20s, errors[1]); });
    starts[0] = StartServiceUnlessListening(port, command, 20s, errors[0]);
    other.join();

    // Either thread may win, but exactly one reports kStarted.
    EXPECT_TRUE((starts == std::array{ServiceStart::kStarted, ServiceStart::kAlreadyListening} ||
                 starts == std::array{ServiceStart::kAlreadyListening, ServiceStart::kStarted}))
        << errors[0] << errors[1];
    const std::vector<pid_t> started = ProcessIds(pids);
    // A single recorded id shows that only one script ran.
    ASSERT_EQ(started.size(), 1u);
    // A process that is its own session leader was started in a new session, apart from the
    // test's.
    EXPECT_EQ(::getsid(started[0]), started[0]) << "the service has no session of its own";
    EXPECT_TRUE(SomethingListens(port, 500ms));
    // The service's output went to the log, and a successful start added nothing else to it.
    EXPECT_EQ(Content(command.logFile), "listening\n");

    // A later call finds the listener and starts nothing.
    EXPECT_EQ(StartServiceUnlessListening(port, command, 20s, error),
              ServiceStart::kAlreadyListening);
    EXPECT_EQ(ProcessIds(pids).size(), 1u);
}

TEST_F(ServiceStarterTest, FailuresAreReportedAndLoggedAndLeaveNothingRunning) {
    pids = folder / "pids";
    const struct {
        const char* what;
        ServiceCommand command;
        const char* error;
    } cases[] = {
        {"missing binary", Command(folder / "no-such-service"), "cannot run"},
        {"ends at once", Command(Script("ends", "#!/bin/sh\necho cannot load models\nexit 3\n")),
         "ended before it was ready (exit code 3)"},
        {"never listens",
         Command(Script("mute", "#!/bin/sh\necho $$ >> \"$1\"\nexec sleep 60\n"), {pids.string()}),
         "not ready within 1 s"},
    };
    std::string previousLog;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets only one second, which the never-listening script is sure to exceed.
        EXPECT_EQ(StartServiceUnlessListening(port, c.command, 1s, error), ServiceStart::kFailed);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        const std::string log = Content(c.command.logFile);
        // The reported error is also written to the log with the "veltrace: " prefix.
        EXPECT_NE(log.find("veltrace: " + error), std::string::npos) << log;
        // The previous start's log is kept beside.
        EXPECT_EQ(Content(c.command.logFile.string() + ".old"), previousLog);
        // previousLog starts empty, so the first case expects no ".old" file; the second expects
        // the first case's log, and so on.
        previousLog = log;
    }
    // The last log comes from the script that never listens.
    EXPECT_NE(previousLog.find("not ready"), std::string::npos);
    // Only the never-listening script records its id, and the timeout must have ended it.
    for (pid_t pid : ProcessIds(pids)) EXPECT_TRUE(GoneWithin(pid, 5s)) << pid;
}

// A service left running is found by its port and stopped, even one that ignores SIGTERM.
TEST_F(ServiceStarterTest, AServiceHoldingThePortIsFoundAndStopped) {
    const struct {
        const char* what;
        const char* trap;
    } cases[] = {{"ends on SIGTERM", ""}, {"ignores SIGTERM", "trap '' TERM\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A pid file per case keeps the count below at one.
        pids = folder / (std::string("pids-") + c.what);
        const int servicePort = FreePort();
        std::string script = kListener;
        // Inserts the trap line right after the shebang; an ignored signal stays ignored across
        // exec, so the Python listener ignores SIGTERM as well. The empty trap leaves the script
        // unchanged.
        script.insert(script.find('\n') + 1, c.trap);
        const fs::path listener = Script("listener", script);
        ASSERT_EQ(
            StartServiceUnlessListening(
                servicePort, Command(listener, {std::to_string(servicePort), "0", pids.string()}),
                20s, error),
            ServiceStart::kStarted)
            << error;
        const std::vector<pid_t> started = ProcessIds(pids);
        ASSERT_EQ(started.size(), 1u);

        // The script execs Python, so the id it recorded with $$ is the listener's own, and its
        // name is python3.
        const PortHolder holder = FindPortHolder(servicePort);
        EXPECT_TRUE(holder.listening);
        EXPECT_EQ(holder.uid, ::getuid());
        EXPECT_EQ(holder.pid, started[0]);
        EXPECT_EQ(holder.name, "python3");

        // Must succeed in both cases, so stopping cannot rest on SIGTERM alone.
        EXPECT_TRUE(StopService(holder.pid, servicePort, 2s));
        EXPECT_TRUE(GoneWithin(started[0], 5s));
        EXPECT_FALSE(FindPortHolder(servicePort).listening);
    }
}

}  // namespace
}  // namespace vt
