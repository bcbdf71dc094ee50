#include "service/http/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace vt::ocrd {
namespace {

// Connections served at once. Each holds a thread, a socket and a TLS session while it lasts; the
// ones beyond wait in the listening queue until one ends (a silent one ends at its time limit).
constexpr unsigned kMaxConnections = 512;
constexpr std::chrono::milliseconds kMaxKeepAlive{5000};

SSL_CTX* NewTlsContext(const std::string& certFile, const std::string& keyFile) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) return nullptr;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(
        context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    // Idle connections keep no read or write buffers.
    SSL_CTX_set_mode(context, SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE |
                                  SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(context, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context) != 1) {
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

std::string OpenSslError() {
    char text[256] = "unknown error";
    if (unsigned long code = ERR_get_error()) ERR_error_string_n(code, text, sizeof text);
    return text;
}

SSL_CTX& CheckedTlsContext(const ServiceOptions& options) {
    SSL_CTX* context = NewTlsContext(options.certFile, options.keyFile);
    if (context == nullptr) {
        throw std::runtime_error("cannot use certificate " + options.certFile + " with key " +
                                 options.keyFile + ": " + OpenSslError());
    }
    return *context;
}

ConnectionLimits LimitsOf(const ServiceOptions& options) {
    ConnectionLimits limits;
    limits.ioTimeout = options.ioTimeout;
    limits.keepAlive = std::min<std::chrono::milliseconds>(options.ioTimeout, kMaxKeepAlive);
    return limits;
}

}  // namespace

void OcrServer::TlsContextDeleter::operator()(SSL_CTX* context) const {
    SSL_CTX_free(context);
}

OcrServer::OcrServer(const ServiceOptions& options, const TokenIssuer& tokens,
                     RecognitionEndpoint& recognition)
    : tls_(&CheckedTlsContext(options)),
      routes_(tokens, recognition, options.maxBody),
      workers_(options.threads),
      // Two of the largest bodies at once; more wait for their turn.
      bodies_(2 * static_cast<std::uint64_t>(options.maxBody)),
      stopFd_(eventfd(0, EFD_CLOEXEC)),
      services_{*tls_,          routes_, workers_, bodies_, LimitsOf(options),
                !options.quiet, stopFd_, stopping_} {
    if (stopFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

OcrServer::~OcrServer() {
    if (listenFd_ >= 0) ::close(listenFd_);
    ::close(stopFd_);
}

int OcrServer::Bind(int port) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return -1;
    // No SO_REUSEPORT: a second service must not bind the same port and share its connections.
    int on = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, SOMAXCONN) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return -1;
    }
    return ntohs(address.sin_port);
}

bool OcrServer::Serve() {
    if (listenFd_ < 0) return false;
    running_ = true;
    while (WaitForRoom()) {
        pollfd waits[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0 && errno != EINTR) break;
        if (waits[1].revents != 0) break;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Start(fd);
        } else if (errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == ENOBUFS) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // until some close
        }
    }
    std::unique_lock lock(mutex_);
    connectionEnded_.wait(lock, [this] { return connections_ == 0; });
    running_ = false;
    return true;
}

// Waits while the connections are at their cap; false once the server stops.
bool OcrServer::WaitForRoom() {
    std::unique_lock lock(mutex_);
    connectionEnded_.wait(lock, [this] { return stopping_ || connections_ < kMaxConnections; });
    return !stopping_;
}

void OcrServer::Start(int fd) {
    // Without this, Nagle's algorithm holds a small answer back until the client's delayed
    // acknowledgement comes, some 40 ms.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    {
        std::lock_guard lock(mutex_);
        ++connections_;
    }
    auto serve = [this, fd] {
        ServeConnection(services_, fd);
        std::lock_guard lock(mutex_);
        --connections_;
        // Under the lock: once it is released, Serve may return and the server go.
        connectionEnded_.notify_all();
    };
    try {
        std::thread(serve).detach();
    } catch (const std::system_error&) {  // no thread to be had: the connection is refused
        ::close(fd);
        std::lock_guard lock(mutex_);
        --connections_;
    }
}

bool OcrServer::IsRunning() const {
    return running_;
}

void OcrServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    connectionEnded_.notify_all();
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(stopFd_, &one, sizeof one);
}

}  // namespace vt::ocrd
