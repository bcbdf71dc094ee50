#pragma once
// One accepted connection with TLS, read and written with deadlines. The socket does not block;
// every wait is a poll() that ends at the deadline, or, where the caller allows it, when the
// server stops.

#include <chrono>
#include <cstddef>
#include <string_view>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace vt::ocrd {

using Clock = std::chrono::steady_clock;

class TlsStream {
  public:
    // Takes over the connected, non-blocking socket `fd`. `stopFd` becomes readable when the
    // server stops.
    TlsStream(SSL_CTX& context, int fd, int stopFd);
    ~TlsStream();
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // Completes the TLS handshake; false when it fails, the deadline passes or the server stops.
    bool Accept(Clock::time_point deadline);

    enum class Stop { No, Allowed };
    struct ReadResult {
        std::size_t size = 0;   // bytes read
        bool ended = false;     // the client closed the connection, or it failed
        bool timedOut = false;  // the deadline passed (or the server stops, where allowed)
    };
    // Reads what there is, up to `size` bytes, waiting for something until `deadline`.
    ReadResult Read(char* buffer, std::size_t size, Clock::time_point deadline, Stop stop);

    // Writes all of `data`; false when the connection fails or the deadline passes.
    bool Write(std::string_view data, Clock::time_point deadline);

    // Ends the TLS session. With `drain`, the client is still sending a request that was not
    // read: what it sends is read and thrown away for a short while, so that it gets to read the
    // answer before the connection goes.
    void Close(bool drain);

  private:
    bool WaitFor(int sslError, Clock::time_point deadline, Stop stop);
    void Drain();

    SSL* ssl_ = nullptr;
    int fd_;
    int stopFd_;
};

}  // namespace vt::ocrd
