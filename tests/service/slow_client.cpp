/*
 * Implements SlowClient over a raw loopback TCP socket, with OpenSSL on top when a CA file is
 * given. The socket is non-blocking after connect, so every TLS call that would block goes through
 * WaitFor, which polls in the direction OpenSSL asks for until a deadline. EndedByServiceWithin
 * alternates between waiting for readable data and sending the trickled bytes on their schedule.
 * It counts an end of stream or a read or write failure as the service having closed the
 * connection.
 */
#include "service/slow_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace vt::ocrd::test {
namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point deadline) {
    // Rounded up, so a deadline 0.3 ms away gives 1 ms rather than 0; a deadline already passed
    // gives 0.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

}  // namespace

SlowClient::SlowClient(int port, const std::string& caFile, const std::string& partialRequest,
                       std::chrono::seconds handshakeLimit) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // When connect fails, connected_ stays false and no TLS objects are made, so ssl_ stays null.
    if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    // Non-blocking from here: the handshake has a time limit, and TLS records without
    // application data (session tickets) make the socket readable without the connection
    // having ended.
    fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) | O_NONBLOCK);
    // Plain TCP: counted as connected without any handshake, and partialRequest is not sent.
    if (caFile.empty()) {
        connected_ = true;
        return;
    }
    context_ = SSL_CTX_new(TLS_client_method());
    SSL_CTX_load_verify_locations(context_, caFile.c_str(), nullptr);
    // With SSL_VERIFY_PEER the handshake fails unless the server's certificate chains to the CA in
    // caFile.
    SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
    ssl_ = SSL_new(context_);
    SSL_set_fd(ssl_, socket_);
    // Send of an empty string returns true at once, so by default only the handshake has to
    // succeed.
    connected_ = Handshake(Clock::now() + handshakeLimit) && Send(partialRequest);
}

SlowClient::~SlowClient() {
    if (ssl_ != nullptr) SSL_free(ssl_);
    if (context_ != nullptr) SSL_CTX_free(context_);
    if (socket_ >= 0) ::close(socket_);
}

bool SlowClient::WaitFor(int sslError, Clock::time_point deadline) {
    // Any other error, such as a closed connection or a protocol failure, ends the wait at once.
    if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) return false;
    pollfd wait{socket_, static_cast<short>(sslError == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
    int timeout = MillisecondsUntil(deadline);
    // A timeout of 0 means the deadline has passed, so poll is not called.
    return timeout > 0 && poll(&wait, 1, timeout) > 0;
}

bool SlowClient::Handshake(Clock::time_point deadline) {
    for (;;) {
        int result = SSL_connect(ssl_);
        if (result == 1) return true;
        if (!WaitFor(SSL_get_error(ssl_, result), deadline)) return false;
    }
}

bool SlowClient::Send(const std::string& bytes) {
    // One fixed 30 s limit covers the whole send, however many retries it takes.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // After a WANT_READ or WANT_WRITE the retry passes the same pointer and length, because
        // `sent` has not moved.
        int result = SSL_write(ssl_, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        if (result > 0) {
            sent += static_cast<std::size_t>(result);
        } else if (!WaitFor(SSL_get_error(ssl_, result), deadline)) {
            return false;
        }
    }
    return true;
}

std::string SlowClient::ReceiveUntilQuiet(std::chrono::milliseconds quiet) {
    std::string received;
    for (;;) {
        char buffer[4096];
        // Each wait below starts a fresh quiet period, so reading goes on as long as bytes keep
        // arriving within `quiet` of each other.
        int result = SSL_read(ssl_, buffer, sizeof buffer);
        if (result > 0) {
            received.append(buffer, static_cast<std::size_t>(result));
            continue;
        }
        int error = SSL_get_error(ssl_, result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            // A clean close or any hard error gives what was read so far plus the "<closed>"
            // marker.
            return received + "<closed>";
        }
        if (!WaitFor(error, Clock::now() + quiet)) return received;
    }
}

void SlowClient::Trickle(const std::string& bytes, std::chrono::milliseconds interval) {
    // Replaces any bytes still pending. The first byte goes out one interval after
    // EndedByServiceWithin starts.
    trickle_ = bytes;
    interval_ = interval;
}

// False once the connection no longer takes bytes.
bool SlowClient::SendNextByte() {
    // Nothing left to trickle counts as success, so the caller goes on waiting.
    if (trickle_.empty()) return true;
    int sent = ssl_ != nullptr
                   ? SSL_write(ssl_, trickle_.data(), 1)
                   : static_cast<int>(::send(socket_, trickle_.data(), 1, MSG_NOSIGNAL));
    if (sent != 1) return false;
    trickle_.erase(0, 1);
    return true;
}

bool SlowClient::EndedByServiceWithin(std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    auto nextByte = Clock::now() + interval_;
    for (;;) {
        // With nothing to trickle there is a single wait until the deadline.
        auto wakeUp = trickle_.empty() ? deadline : std::min(deadline, nextByte);
        pollfd wait{socket_, POLLIN, 0};
        int timeout = MillisecondsUntil(wakeUp);
        // A zero timeout skips poll, so an expired wake-up goes straight to the deadline check and
        // the byte.
        int ready = timeout == 0 ? 0 : poll(&wait, 1, timeout);
        if (ready < 0) return false;
        if (ready == 0) {
            if (Clock::now() >= deadline) return false;
            // A byte the connection no longer takes means the service has closed it.
            if (!SendNextByte()) return true;
            // Advances from the previous schedule rather than from now, so an interval of 500 ms
            // sends bytes at 0.5 s, 1.0 s and so on without drift.
            nextByte += interval_;
            continue;
        }
        char buffer[256];
        if (ssl_ == nullptr) {
            // On plain TCP, 0 is an orderly close and a negative value an error; both count as
            // ended, and any data is thrown away.
            if (::recv(socket_, buffer, sizeof buffer, 0) <= 0) return true;
            continue;
        }
        int received = SSL_read(ssl_, buffer, sizeof buffer);
        // WANT_READ after a readable socket means a TLS record with no application data, such as a
        // session ticket, so the wait goes on; anything else ends it.
        if (received <= 0 && SSL_get_error(ssl_, received) != SSL_ERROR_WANT_READ) return true;
    }
}

}  // namespace vt::ocrd::test
