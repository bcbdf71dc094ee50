#pragma once
// A client that writes raw bytes to the service at its own pace: it falls silent, sends a byte
// now and then, or sends a request in parts and reads what comes back.

#include <chrono>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace vt::ocrd::test {

class SlowClient {
  public:
    // Connects to 127.0.0.1:`port`; with `caFile`, also completes the TLS handshake (trusting
    // that CA) within `handshakeLimit` and sends `partialRequest`. Without it, sends nothing.
    SlowClient(int port, const std::string& caFile = "", const std::string& partialRequest = "",
               std::chrono::seconds handshakeLimit = std::chrono::seconds(30));
    ~SlowClient();
    SlowClient(const SlowClient&) = delete;
    SlowClient& operator=(const SlowClient&) = delete;

    bool connected() const { return connected_; }
    // From now on, EndedByServiceWithin sends these bytes one at a time, one per `interval`.
    void Trickle(const std::string& bytes, std::chrono::milliseconds interval);
    // True when the service ends the connection within `limit` (with or without an answer).
    bool EndedByServiceWithin(std::chrono::seconds limit);
    // Sends `bytes`; false when the connection does not take them.
    bool Send(const std::string& bytes);
    // What comes back until the service closes the connection (then "<closed>" follows) or stays
    // silent for `quiet`.
    std::string ReceiveUntilQuiet(std::chrono::milliseconds quiet);

  private:
    bool Handshake(std::chrono::steady_clock::time_point deadline);
    // Waits for the socket to take or give bytes as TLS asks; false at the deadline.
    bool WaitFor(int sslError, std::chrono::steady_clock::time_point deadline);
    bool SendNextByte();

    int socket_ = -1;
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
    bool connected_ = false;
    std::string trickle_;
    std::chrono::milliseconds interval_{0};
};

}  // namespace vt::ocrd::test
