#pragma once
// The HTTPS front of the service: accepts connections on 127.0.0.1 and serves each on a thread
// of its own (up to a cap), while a fixed set of workers runs the recognitions. A connection
// that is slow or silent holds only its own thread.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "service/http/budget.h"
#include "service/http/connection.h"
#include "service/http/recognition_endpoint.h"
#include "service/http/routes.h"
#include "service/http/worker_pool.h"
#include "service/options.h"
#include "service/token/token_issuer.h"

namespace vt::ocrd {

class OcrServer {
  public:
    // Loads the certificate and key; throws std::runtime_error when they cannot be used.
    OcrServer(const ServiceOptions& options, const TokenIssuer& tokens,
              RecognitionEndpoint& recognition);
    ~OcrServer();
    OcrServer(const OcrServer&) = delete;
    OcrServer& operator=(const OcrServer&) = delete;

    // Binds 127.0.0.1 at `port` (0: any free port); gives the port, or -1.
    int Bind(int port);
    // Serves until Stop; false when it could not start.
    bool Serve();
    bool IsRunning() const;
    // Ends Serve after the requests under way; call once, from another thread, while running.
    void Stop();

  private:
    bool WaitForRoom();
    void Start(int fd);

    struct TlsContextDeleter {
        void operator()(SSL_CTX* context) const;
    };
    std::unique_ptr<SSL_CTX, TlsContextDeleter> tls_;
    Routes routes_;
    WorkerPool workers_;
    Budget bodies_;
    std::atomic<bool> running_ = false;
    std::atomic<bool> stopping_ = false;
    int listenFd_ = -1;
    int stopFd_ = -1;
    ConnectionServices services_;

    std::mutex mutex_;
    std::condition_variable connectionEnded_;
    unsigned connections_ = 0;
};

}  // namespace vt::ocrd
