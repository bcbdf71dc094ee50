#pragma once
// The local OCR service as the program sees it: the user's certificates, made before the first
// HTTPS exchange, and the service, started from beside the program when nothing answers, and
// replaced when the user's own service left running is one the program cannot trust.

#include <filesystem>
#include <string>

#include "platform/port_holder.h"
#include "token/worker_context.h"

namespace vt {

enum class ServiceState {
    kReady,        // the service answers (or is busy but the program's own)
    kStarted,      // nothing answered; the service has been started
    kReplaced,     // a stale service of the user's own has been stopped and a new one started
    kUnavailable,  // the user has been told why there is no service
};

class LocalService {
  public:
    // Makes the certificates when they are missing or no longer valid. Runs before any HTTPS
    // exchange: the HTTPS adapters read the trusted CA once per process.
    static LocalService Prepare(const std::filesystem::path& programDirectory);

    // On a worker thread: makes sure the service answers. Starts it when nothing listens on its
    // port; replaces one of the user's own that the program does not trust or that speaks no
    // TLS; otherwise tells the user what holds the port. A build for another service host does
    // nothing here.
    ServiceState EnsureRunning(const WorkerContext& context) const;

    // After a request to the service failed: EnsureRunning, and a new token from a replaced
    // service. True when the request may be tried again.
    bool Recover(const WorkerContext& context) const;

  private:
    bool Start(const WorkerContext& context, const char* status) const;
    void TellPortTaken(const WorkerContext& context, const PortHolder& holder) const;

    bool local_ = false;
    std::filesystem::path binary_;
    std::filesystem::path certificateDirectory_;
    std::string certificateError_;  // empty when the certificates are ready
};

}  // namespace vt
