#include "service/http/tls_stream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace vt::ocrd {
namespace {

// A connection closed after an unread request is drained for at most this long, or this much.
constexpr auto kDrainTime = std::chrono::seconds(2);
constexpr std::size_t kMaxDrainBytes = 16 * 1024 * 1024;

// Milliseconds until `deadline` for poll(), rounded up; 0 once it has passed.
int MillisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

}  // namespace

TlsStream::TlsStream(SSL_CTX& context, int fd, int stopFd) : fd_(fd), stopFd_(stopFd) {
    ssl_ = SSL_new(&context);
    if (ssl_ != nullptr && SSL_set_fd(ssl_, fd_) != 1) {
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
}

TlsStream::~TlsStream() {
    if (ssl_ != nullptr) SSL_free(ssl_);
    ::close(fd_);
}

// Waits until the socket can do what OpenSSL asked for; false at the deadline, or when the
// server stops and `stop` allows that to end the wait.
bool TlsStream::WaitFor(int sslError, Clock::time_point deadline, Stop stop) {
    pollfd waits[2] = {
        {fd_, static_cast<short>(sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0},
        {stopFd_, POLLIN, 0}};
    const nfds_t count = stop == Stop::Allowed ? 2 : 1;
    for (;;) {
        int timeout = MillisecondsUntil(deadline);
        if (timeout == 0) return false;
        int ready = ::poll(waits, count, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        if (count == 2 && waits[1].revents != 0) return false;
        if (ready > 0) return true;  // errors and hang-ups show in the next TLS call
    }
}

bool TlsStream::Accept(Clock::time_point deadline) {
    if (ssl_ == nullptr) return false;
    for (;;) {
        ERR_clear_error();
        int result = SSL_accept(ssl_);
        if (result == 1) return true;
        int error = SSL_get_error(ssl_, result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return false;
        if (!WaitFor(error, deadline, Stop::Allowed)) return false;
    }
}

TlsStream::ReadResult TlsStream::Read(char* buffer, std::size_t size, Clock::time_point deadline,
                                      Stop stop) {
    const int wanted = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
    for (;;) {
        ERR_clear_error();
        int result = SSL_read(ssl_, buffer, wanted);
        if (result > 0) return {static_cast<std::size_t>(result), false, false};
        int error = SSL_get_error(ssl_, result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return {0, true, false};
        if (!WaitFor(error, deadline, stop)) return {0, false, true};
    }
}

bool TlsStream::Write(std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        ERR_clear_error();
        int result = SSL_write(ssl_, data.data(),
                               static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX)));
        if (result > 0) {
            data.remove_prefix(static_cast<std::size_t>(result));
            continue;
        }
        int error = SSL_get_error(ssl_, result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return false;
        if (!WaitFor(error, deadline, Stop::No)) return false;
    }
    return true;
}

void TlsStream::Close(bool drain) {
    if (ssl_ != nullptr && SSL_is_init_finished(ssl_)) {
        ERR_clear_error();
        SSL_shutdown(ssl_);  // sends close_notify; the client's reply is not awaited
    }
    if (drain) Drain();
}

// Closes the sending side and reads until the client closes its side too, a short while passes
// or enough has come. Closing a socket with unread input would reset the connection, and the
// client could lose the answer that it has not read yet.
void TlsStream::Drain() {
    ::shutdown(fd_, SHUT_WR);
    const auto deadline = Clock::now() + kDrainTime;
    std::size_t drained = 0;
    char buffer[16 * 1024];
    while (drained < kMaxDrainBytes) {
        pollfd wait{fd_, POLLIN, 0};
        int timeout = MillisecondsUntil(deadline);
        if (timeout == 0 || ::poll(&wait, 1, timeout) <= 0) return;
        ssize_t received = ::recv(fd_, buffer, sizeof buffer, 0);
        if (received <= 0) return;
        drained += static_cast<std::size_t>(received);
    }
}

}  // namespace vt::ocrd
