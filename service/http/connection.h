#pragma once
// One client connection: the TLS handshake, then requests one after another on it (HTTP/1.1
// keep-alive), each read to its end before an endpoint sees it.

#include <atomic>
#include <chrono>

#include "service/http/budget.h"
#include "service/http/routes.h"
#include "service/http/worker_pool.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace vt::ocrd {

struct ConnectionLimits {
    // The TLS handshake and the first request head must be complete this long after the
    // connection was accepted; a request body or an answer may not stall for longer either.
    std::chrono::milliseconds ioTimeout{10000};
    // The next request head must be complete this long after the previous answer went out.
    std::chrono::milliseconds keepAlive{5000};
    unsigned maxRequests = 5;  // requests on one connection
};

// What every connection shares.
struct ConnectionServices {
    SSL_CTX& tls;
    const Routes& routes;
    WorkerPool& workers;
    Budget& bodies;  // bytes of request bodies held at once
    ConnectionLimits limits;
    bool logRequests = true;
    int stopFd = -1;  // readable once the server stops
    const std::atomic<bool>& stopping;
};

// Serves the accepted, non-blocking socket `fd` until it closes, and closes it.
void ServeConnection(const ConnectionServices& services, int fd);

}  // namespace vt::ocrd
