/*
 * Starts the service binary as a child with posix_spawn, takes the port from the first line the
 * child prints on standard output, and sends its standard error to a log file in the certificate
 * directory. Stop and WaitForExit then signal and reap the child by pid. pid_ becomes -1 once the
 * child has been reaped, after which Stop, WaitForExit and the destructor do nothing.
 * CertificateDirectory makes the temporary folder whose certificates are given to each
 * ServiceProcess.
 */
#include "service/service_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/certs/service_certificates.h"

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace vt::ocrd::test {
namespace {

// Reads `fd` until a whole line has come; gives "" at end of file or after `timeout`.
std::string ReadLine(int fd, std::chrono::seconds timeout) {
    // Reads one byte at a time so nothing after the newline is consumed. The 200 ms poll lets the
    // deadline be checked again; at end of file any partial line is dropped.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        if (poll(&wait, 1, 200) <= 0) continue;
        char c = 0;
        if (read(fd, &c, 1) != 1) return "";
        if (c == '\n') return line;
        line.push_back(c);
    }
    return "";
}

}  // namespace

CertificateDirectory::CertificateDirectory() {
    // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/ocrd-certs-XXXXXX";
    path_ = mkdtemp(pattern);
    std::string error;
    // EXPECT only marks the test failed; the object still exists with whatever path mkdtemp gave.
    EXPECT_TRUE(EnsureServiceCertificates(path_, error)) << error;
}

CertificateDirectory::~CertificateDirectory() {
    std::filesystem::remove_all(path_);
}

ServiceProcess::ServiceProcess(const CertificateDirectory& certs,
                               const std::vector<std::string>& extraArgs)
    : ServiceProcess(VELTRACE_OCRD, certs, extraArgs) {}

ServiceProcess::ServiceProcess(const std::string& binary, const CertificateDirectory& certs,
                               const std::vector<std::string>& extraArgs) {
    std::vector<std::string> args = {binary,
                                     "--port",
                                     "0",
                                     "--cert",
                                     certs.path() + "/server.pem",
                                     "--key",
                                     certs.path() + "/server.key"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    Start(certs, std::move(args));
}

void ServiceProcess::Start(const CertificateDirectory& certs, std::vector<std::string> args) {
    // The object's address in the name keeps apart the logs of two services that share one
    // directory.
    logFile_ =
        certs.path() + "/ocrd-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".log";
    std::vector<char*> argv;
    // argv points into `args`, which must stay alive until posix_spawn has returned.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the pipe's write end, the read end is closed, and
    // standard error is opened onto the log file, truncated.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that the read end reports end of file once the child
    // closes its standard output or exits.
    close(out[1]);
    // In this void function ASSERT returns from Start, leaving port_ at 0.
    ASSERT_EQ(spawned, 0) << argv[0];

    // Waits up to 180 s for the first line only. The read end is then closed, so nothing printed
    // after it is read.
    std::string line = ReadLine(out[0], std::chrono::seconds(180));
    close(out[0]);
    const std::string prefix = "listening on https://127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << "no listening line, got \"" << line << "\"\n" << Log();
    port_ = std::stoi(line.substr(prefix.size()));
}

ServiceProcess::~ServiceProcess() {
    // The destructor only needs the child gone, so it uses SIGKILL.
    if (pid_ > 0) Stop(SIGKILL);
}

int ServiceProcess::Stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    // Waiting and reaping are left to WaitForExit.
    return WaitForExit(std::chrono::seconds(60));
}

int ServiceProcess::WaitForExit(std::chrono::seconds limit) {
    if (pid_ <= 0) return -1;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + limit;
    // waitpid with WNOHANG returns 0 while the child runs, checked every 20 ms.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // Past the deadline the child is killed and then reaped with a blocking wait, so no
            // zombie is left.
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ServiceProcess::Log() const {
    // Reads the whole file again on each call while the child may still be writing it.
    std::ifstream in(logFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ServiceProcess::LogWith(const std::string& text, std::chrono::seconds limit) const {
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string log = Log();
    // Rereads the log every 20 ms until the text shows up or the limit passes.
    while (log.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        log = Log();
    }
    return log;
}

}  // namespace vt::ocrd::test
