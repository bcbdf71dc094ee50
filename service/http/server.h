#pragma once
// The HTTPS front of the service, on libmicrohttpd: a few event-loop threads hold every
// connection (an idle or slow one costs a socket, not a thread), take request bodies as they
// come, and hand recognitions to the workers, the connection set aside until its answer is ready.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "service/http/budget.h"
#include "service/http/head_deadlines.h"
#include "service/http/recognition_endpoint.h"
#include "service/http/routes.h"
#include "service/http/server_certificate.h"
#include "service/http/worker_pool.h"
#include "service/options.h"
#include "service/token/token_issuer.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace vt::ocrd {

class OcrServer {
  public:
    OcrServer(const ServiceOptions& options, ServerCertificate certificate,
              const TokenIssuer& tokens, RecognitionEndpoint& recognition);
    // Stops serving if it still does.
    ~OcrServer();
    OcrServer(const OcrServer&) = delete;
    OcrServer& operator=(const OcrServer&) = delete;

    // Listens on 127.0.0.1:`port` (0: any free port) and serves from then on; gives the port.
    // Throws StartError when the port cannot be had or the server cannot start.
    int Start(int port);
    // Closes every connection at once; requests under way get no answer. Call once.
    void Stop();
    // How long no request has been under way.
    std::chrono::steady_clock::duration IdleFor() const;

    struct Exchange;  // one request, from its first line to its answer

  private:
    friend struct ServerCallbacks;

    // Each gives false to end the connection.
    bool Handle(const std::shared_ptr<Exchange>& exchange, const char* method,
                const char* uploadData, std::size_t* uploadSize);
    bool TakeBody(Exchange& exchange, const char* data, std::size_t* size);
    bool Dispatch(const std::shared_ptr<Exchange>& exchange);
    bool Reply(Exchange& exchange);
    // Suspends the connection until its owner resumes it; false once the server stops.
    bool SetAside(Exchange& exchange);
    void ReleaseBody(Exchange& exchange);
    void End(Exchange& exchange);
    // Once a second until the server stops: shuts down the connections whose head is late.
    void SweepLateHeads();

    ServiceOptions options_;
    ServerCertificate certificate_;
    Routes routes_;
    Budget bodies_;
    HeadDeadlines heads_;
    MHD_Daemon* daemon_ = nullptr;
    int listenFd_ = -1;  // until the daemon takes it
    std::thread sweeper_;
    std::condition_variable stopped_;

    mutable std::mutex mutex_;
    bool stopping_ = false;
    std::unordered_set<Exchange*> setAside_;  // suspended for a worker, resumed by its job
    unsigned underWay_ = 0;
    std::chrono::steady_clock::time_point lastEnded_ = std::chrono::steady_clock::now();

    WorkerPool workers_;  // last: its jobs use everything above until they have ended
};

}  // namespace vt::ocrd
