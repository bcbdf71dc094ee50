/*
 * Starts a local service unless something already accepts connections on its loopback port, and
 * stops it again. A start probes the port, creates the log's folder, takes an exclusive file lock
 * beside the log, probes again, moves the old log aside, spawns the service detached and polls
 * until the port answers, the child ends or the time is up; the reason for a failure is appended
 * to the log. Stopping sends SIGTERM, then SIGKILL, waiting each time for the port to be let go.
 * Every probe is a bounded connect to 127.0.0.1.
 */
#include "platform/service_starter.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/user_folders.h"

extern char** environ;

namespace vt {
namespace {

// The pause between two checks in the waiting loops, and the longest time one probe of the port
// may take.
constexpr std::chrono::milliseconds kPollStep{100};
constexpr std::chrono::milliseconds kProbeTimeout{500};

// Owns one descriptor and closes it once; a move leaves the source at -1, so only the new owner
// closes it.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Held while one program checks the port and starts the service.
FileDescriptor LockBeside(const std::filesystem::path& logFile) {
    // When the lock file cannot be opened, the descriptor is -1, no lock is taken and the start
    // goes on without one.
    FileDescriptor lock(
        ::open((logFile.parent_path() / "ocrd.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    // Blocks until another holder lets go; the lock ends when the descriptor is closed.
    if (lock.get() >= 0) ::flock(lock.get(), LOCK_EX);
    return lock;
}

// The previous start's log becomes <log>.old; the new one is opened for appending.
FileDescriptor OpenFreshLog(const std::filesystem::path& logFile) {
    // A failed rename, as when no log exists yet, is ignored.
    const std::string old = logFile.string() + ".old";
    ::rename(logFile.c_str(), old.c_str());
    return FileDescriptor(::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
}

// Spawns the service in a new session with default signal handling, in the root folder (it
// holds no folder of the user's busy), standard input from /dev/null and standard output and
// error into `logFd`; no other descriptor is passed on.
// Returns the process id, or -1 with `error` set.
pid_t SpawnDetached(const ServiceCommand& command, int logFd, std::string& error) {
    std::vector<std::string> words{command.binary.string()};
    words.insert(words.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char*> argv;
    // argv points into `words`, which must outlive the spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, logFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, logFd, STDERR_FILENO);
    // The child keeps only standard input, output and error.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    // setsigmask copies the set when it is called, so the signals added here go only to the
    // default-handling set, and the mask stays empty.
    for (int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGCHLD}) sigaddset(&signals, signal);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // posix_spawn does not search PATH, so the binary must be a path to the file.
    const int failure = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        error = "cannot run " + command.binary.string() + ": " + std::strerror(failure);
        return -1;
    }
    return pid;
}

// The service stays a child of this process while it runs; a detached thread collects its exit
// status so that it leaves no zombie behind.
void ReapLater(pid_t pid) {
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

std::string ExitText(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Waits until the service listens, ends, or the time is up.
ServiceStart AwaitListening(pid_t pid, int port, std::chrono::seconds readyTimeout,
                            std::string& error) {
    const auto deadline = std::chrono::steady_clock::now() + readyTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // The child has ended and is collected here. If the port answers anyway, another process
        // holds it, which counts as already listening.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            if (SomethingListens(port, kProbeTimeout)) return ServiceStart::kAlreadyListening;
            error = "the service ended before it was ready (" + ExitText(status) + ")";
            return ServiceStart::kFailed;
        }
        // The service stays running; only its exit is left to collect.
        if (SomethingListens(port, kProbeTimeout)) {
            ReapLater(pid);
            return ServiceStart::kStarted;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    ::kill(pid, SIGTERM);
    ReapLater(pid);
    error = "the service was not ready within " + std::to_string(readyTimeout.count()) + " s";
    return ServiceStart::kFailed;
}

// Waits until the process has ended or let go of the port.
bool ReleasedWithin(pid_t pid, int port, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // kill with signal 0 only tests that the process exists; the loop ends when the process is
    // gone or the port no longer answers.
    while (::kill(pid, 0) == 0 && SomethingListens(port, kProbeTimeout)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

}  // namespace

bool SomethingListens(int port, std::chrono::milliseconds timeout) {
    // Non-blocking, so that poll bounds the wait for the connection.
    FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    // Any error other than a pending connection, such as a refused one, means nothing listens.
    if (errno != EINPROGRESS) return false;
    pollfd waiting{socket.get(), POLLOUT, 0};
    // A result of zero means the timeout passed, which counts as nothing listening.
    if (::poll(&waiting, 1, static_cast<int>(timeout.count())) != 1) return false;
    int failure = 0;
    socklen_t size = sizeof failure;
    // Becoming writable after a pending connect only says the connect finished; SO_ERROR tells
    // whether it succeeded.
    return ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &failure, &size) == 0 && failure == 0;
}

ServiceStart StartServiceUnlessListening(int port, const ServiceCommand& command,
                                         std::chrono::seconds readyTimeout, std::string& error) {
    // A quick check before any folder or lock is touched.
    if (SomethingListens(port, kProbeTimeout)) return ServiceStart::kAlreadyListening;
    if (!MakePrivateDirectory(command.logFile.parent_path())) {
        error = "cannot create " + command.logFile.parent_path().string();
        return ServiceStart::kFailed;
    }
    // The lock is held until this function returns, across the spawn and the wait.
    const FileDescriptor lock = LockBeside(command.logFile);
    // Another program may have started the service while this one waited for the lock.
    if (SomethingListens(port, kProbeTimeout)) return ServiceStart::kAlreadyListening;
    const FileDescriptor log = OpenFreshLog(command.logFile);
    if (log.get() < 0) {
        error = "cannot write " + command.logFile.string() + ": " + std::strerror(errno);
        return ServiceStart::kFailed;
    }
    const pid_t pid = SpawnDetached(command, log.get(), error);
    const ServiceStart start =
        pid < 0 ? ServiceStart::kFailed : AwaitListening(pid, port, readyTimeout, error);
    // The reason goes into the service's own log, after whatever the service wrote.
    if (start == ServiceStart::kFailed) {
        const std::string line = "veltrace: " + error + "\n";
        [[maybe_unused]] const ssize_t written = ::write(log.get(), line.data(), line.size());
    }
    return start;
}

bool StopService(int pid, int port, std::chrono::seconds timeout) {
    // kill with a pid of 0 or below would signal whole process groups.
    if (pid <= 0) return false;
    ::kill(pid, SIGTERM);
    if (!ReleasedWithin(pid, port, timeout)) {
        ::kill(pid, SIGKILL);
        // The outcome of this second wait is not needed: the final probe decides.
        ReleasedWithin(pid, port, timeout);
    }
    return !SomethingListens(port, kProbeTimeout);
}

}  // namespace vt
