#include "service/http/server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "service/service_log.h"

namespace vt::ocrd {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kJson = "application/json;charset=utf-8";
constexpr std::size_t kMaxLoggedPath = 200;
// Connections held at once at most; each costs a socket and, while idle, a few kilobytes.
constexpr unsigned kMaxConnections = 10000;
// The request line and header fields of a connection, and its read and write buffers.
constexpr std::size_t kConnectionMemory = 32 * 1024;
// A body over its route's limit by at most this much is read and thrown away, so that the
// connection can go on; a larger one ends the connection.
constexpr std::uint64_t kMaxDiscardedBody = 16 * 1024 * 1024;
// After the first silence allowed, a body must come at least this fast.
constexpr std::uint64_t kMinBodyBytesPerSecond = 1024 * 1024;
// TLS 1.2 and 1.3 only.
constexpr const char* kTlsPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";

// A method or path as it may appear in the log: control characters replaced, length bounded. The
// query, which carries tokens and secrets, is never logged.
std::string Loggable(std::string_view text) {
    std::string out(text.substr(0, kMaxLoggedPath));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return out.empty() ? "-" : out;
}

// The soft limit of open files raised to the hard one: every connection holds a descriptor.
// Gives the connections that then fit beside the service's own files.
unsigned RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 64;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t spare = 64;  // models, log, certificates, the event loop's own
    return static_cast<unsigned>(
        std::clamp<rlim_t>(limit.rlim_cur, 2 * spare, kMaxConnections + spare) - spare);
}

// A socket listening on 127.0.0.1:`port`; throws StartError naming the port and the way out.
int ListenOnLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw StartError(std::string("cannot make a socket: ") + std::strerror(errno));
    // No SO_REUSEPORT: a second service must not bind the same port and share its connections.
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(fd);
        std::string message = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": ";
        if (error == EADDRINUSE) {
            throw StartError(message +
                             "address in use; another program holds the port (a veltrace-ocrd "
                             "already running answers there): stop it, or pass --port N");
        }
        throw StartError(message + std::strerror(error) + "; pass another --port N");
    }
    return fd;
}

int PortOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

}  // namespace

struct OcrServer::Exchange {
    MHD_Connection* connection = nullptr;
    std::string path;   // the target up to "?", as sent
    std::string query;  // after it
    std::string method;
    const Route* route = nullptr;
    Clock::time_point start = Clock::now();
    std::string body;
    Budget::Share bodyShare;
    BodyState bodyState = BodyState::Complete;
    std::uint64_t received = 0;
    bool answered = false;  // `answer` is ready
    HttpAnswer answer;
    int sentStatus = 0;
};

// libmicrohttpd's callbacks, which hand each event to the server.
struct ServerCallbacks {
    using Shared = std::shared_ptr<OcrServer::Exchange>;

    static void* Begin(void* self, const char* uri, MHD_Connection* connection) {
        auto* server = static_cast<OcrServer*>(self);
        auto exchange = std::make_shared<OcrServer::Exchange>();
        exchange->connection = connection;
        std::string_view target(uri);
        std::size_t question = target.find('?');
        exchange->path = target.substr(0, question);
        if (question != std::string_view::npos) exchange->query = target.substr(question + 1);
        std::lock_guard lock(server->mutex_);
        ++server->underWay_;
        return new Shared(std::move(exchange));
    }

    static MHD_Result Handle(void* self, MHD_Connection*, const char*, const char* method,
                             const char*, const char* uploadData, std::size_t* uploadSize,
                             void** context) {
        const Shared& exchange = *static_cast<Shared*>(*context);
        return static_cast<OcrServer*>(self)->Handle(exchange, method, uploadData, uploadSize)
                   ? MHD_YES
                   : MHD_NO;
    }

    static void End(void* self, MHD_Connection* connection, void** context,
                    MHD_RequestTerminationCode) {
        auto* server = static_cast<OcrServer*>(self);
        server->heads_.Answered(connection);
        auto* shared = static_cast<Shared*>(*context);
        if (shared == nullptr) return;
        server->End(**shared);
        delete shared;
        *context = nullptr;
    }

    static void Connection(void* self, MHD_Connection* connection, void**,
                           MHD_ConnectionNotificationCode event) {
        HeadDeadlines& heads = static_cast<OcrServer*>(self)->heads_;
        if (event == MHD_CONNECTION_NOTIFY_CLOSED) {
            heads.Closed(connection);
            return;
        }
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (info != nullptr) heads.Opened(connection, info->connect_fd);
    }
};

OcrServer::OcrServer(const ServiceOptions& options, ServerCertificate certificate,
                     const TokenIssuer& tokens, RecognitionEndpoint& recognition)
    : options_(options),
      certificate_(std::move(certificate)),
      routes_(tokens, recognition, options.maxBody),
      // Two of the largest bodies at once; more wait for their turn.
      bodies_(2 * static_cast<std::uint64_t>(options.maxBody)),
      heads_(options.ioTimeout),
      workers_(options.threads) {}

OcrServer::~OcrServer() {
    if (daemon_ != nullptr) Stop();
    if (listenFd_ >= 0) ::close(listenFd_);
}

int OcrServer::Start(int port) {
    listenFd_ = ListenOnLoopback(port);
    const unsigned connections = RaiseFileLimit();
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    daemon_ = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TLS | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
        &ServerCallbacks::Handle, this, MHD_OPTION_LISTEN_SOCKET, listenFd_,
        MHD_OPTION_HTTPS_MEM_CERT, certificate_.chainPem.c_str(), MHD_OPTION_HTTPS_MEM_KEY,
        certificate_.keyPem.c_str(), MHD_OPTION_HTTPS_PRIORITIES, kTlsPriorities,
        MHD_OPTION_THREAD_POOL_SIZE, threads, MHD_OPTION_CONNECTION_LIMIT, connections,
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(options_.ioTimeout.count()),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_URI_LOG_CALLBACK,
        &ServerCallbacks::Begin, this, MHD_OPTION_NOTIFY_COMPLETED, &ServerCallbacks::End, this,
        MHD_OPTION_NOTIFY_CONNECTION, &ServerCallbacks::Connection, this, MHD_OPTION_END);
    if (daemon_ == nullptr) throw StartError("cannot start the HTTPS server");
    const int listening = PortOf(listenFd_);
    listenFd_ = -1;  // the daemon closes it when it stops
    sweeper_ = std::thread([this] { SweepLateHeads(); });
    return listening;
}

void OcrServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Resumed, each is closed at its next turn; none can be closed while set aside.
        for (Exchange* exchange : setAside_) MHD_resume_connection(exchange->connection);
        setAside_.clear();
    }
    stopped_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

void OcrServer::SweepLateHeads() {
    std::unique_lock lock(mutex_);
    while (!stopped_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; })) {
        lock.unlock();
        heads_.ShutDownLate();
        lock.lock();
    }
}

std::chrono::steady_clock::duration OcrServer::IdleFor() const {
    std::lock_guard lock(mutex_);
    return underWay_ > 0 ? Clock::duration::zero() : Clock::now() - lastEnded_;
}

// The first call comes with the head, then one per piece of the body, then one with none; a
// recognition then goes to a worker and the last call comes once its answer is ready.
bool OcrServer::Handle(const std::shared_ptr<Exchange>& shared, const char* method,
                       const char* uploadData, std::size_t* uploadSize) {
    Exchange& exchange = *shared;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
    }
    if (exchange.route == nullptr) {
        heads_.HeadComplete(exchange.connection);
        exchange.method = method;
        exchange.route = &routes_.Find(exchange.method, exchange.path);
        const char* length =
            MHD_lookup_connection_value(exchange.connection, MHD_HEADER_KIND, "Content-Length");
        if (length != nullptr &&
            std::strtoull(length, nullptr, 10) > exchange.route->maxBody + kMaxDiscardedBody) {
            // Answered before the body: the connection ends after the answer.
            exchange.bodyState = BodyState::TooLarge;
            return Reply(exchange);
        }
        return true;
    }
    if (*uploadSize > 0) return TakeBody(exchange, uploadData, uploadSize);
    if (exchange.answered || !exchange.route->onWorker ||
        exchange.bodyState != BodyState::Complete) {
        return Reply(exchange);
    }
    return Dispatch(shared);
}

// Keeps a piece of the body, its bytes taken from the body budget as they come. A body over the
// route's limit, or one whose piece finds the budget held by others, is thrown away as it comes
// and answered with its error: waiting for room could leave bodies waiting for each other. Ends
// the connection when the body comes too slowly.
bool OcrServer::TakeBody(Exchange& exchange, const char* data, std::size_t* size) {
    const auto allowed =
        options_.ioTimeout + std::chrono::seconds(exchange.received / kMinBodyBytesPerSecond);
    if (Clock::now() - exchange.start > allowed) return false;
    const std::size_t maxBody = exchange.route->maxBody;
    if (exchange.bodyState == BodyState::Complete) {
        if (exchange.body.size() + *size > maxBody) {
            exchange.bodyState = BodyState::TooLarge;
        } else if (!bodies_.TryAdd(exchange.bodyShare, *size)) {
            exchange.bodyState = BodyState::NoRoom;
        } else {
            exchange.body.append(data, *size);
        }
        if (exchange.bodyState != BodyState::Complete) ReleaseBody(exchange);
    }
    exchange.received += *size;
    *size = 0;
    return exchange.received <= maxBody + kMaxDiscardedBody;
}

bool OcrServer::Dispatch(const std::shared_ptr<Exchange>& shared) {
    if (!SetAside(*shared)) return false;
    workers_.Post([this, shared] {
        Exchange& exchange = *shared;
        try {
            exchange.answer = exchange.route->answer({exchange.query, exchange.body});
        } catch (...) {
            exchange.answer = {500, OcrErrorAnswer(OcrError::Internal)};
        }
        exchange.answered = true;
        ReleaseBody(exchange);
        std::lock_guard lock(mutex_);
        if (setAside_.erase(&exchange) > 0) MHD_resume_connection(exchange.connection);
    });
    return true;
}

bool OcrServer::Reply(Exchange& exchange) {
    if (!exchange.answered) {
        try {
            exchange.answer = exchange.route->answer(
                {exchange.query, exchange.bodyState == BodyState::Complete ? exchange.body : "",
                 exchange.bodyState});
        } catch (...) {
            exchange.answer = {500, OcrErrorAnswer(OcrError::Internal)};
        }
        ReleaseBody(exchange);
    }
    HttpAnswer& answer = exchange.answer;
    MHD_Response* response = MHD_create_response_from_buffer(answer.body.size(), answer.body.data(),
                                                             MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return false;
    if (!answer.body.empty()) MHD_add_response_header(response, "Content-Type", kJson);
    MHD_Result queued =
        MHD_queue_response(exchange.connection, static_cast<unsigned>(answer.status), response);
    MHD_destroy_response(response);
    exchange.sentStatus = answer.status;
    return queued == MHD_YES;
}

bool OcrServer::SetAside(Exchange& exchange) {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;  // nothing would resume it
    setAside_.insert(&exchange);
    MHD_suspend_connection(exchange.connection);
    return true;
}

// Frees the body and gives its bytes back to the budget.
void OcrServer::ReleaseBody(Exchange& exchange) {
    std::string().swap(exchange.body);
    exchange.bodyShare = Budget::Share();
}

void OcrServer::End(Exchange& exchange) {
    {
        std::lock_guard lock(mutex_);
        setAside_.erase(&exchange);
        --underWay_;
        lastEnded_ = Clock::now();
    }
    ReleaseBody(exchange);
    if (options_.quiet || exchange.sentStatus == 0) return;
    auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - exchange.start);
    WriteLog(Loggable(exchange.method) + " " + Loggable(exchange.path) + " " +
             std::to_string(exchange.sentStatus) + " " + std::to_string(elapsed.count()) + " ms");
}

}  // namespace vt::ocrd
