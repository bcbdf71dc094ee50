#pragma once
// The local OCR service as the program sees it at start: the user's certificates, made before
// the first HTTPS exchange, and the service, started from beside the program when nothing
// answers on its address.

#include <filesystem>
#include <string>

#include "token/worker_context.h"

namespace vt {

class LocalService {
  public:
    // Makes the certificates when they are missing or no longer valid. Runs before any HTTPS
    // exchange: the HTTPS adapters read the trusted CA once per process.
    static LocalService Prepare(const std::filesystem::path& programDirectory);

    // On a worker thread: makes sure the service answers, starting it when nothing does. When
    // it cannot, tells the user and returns false. A build for another service host does
    // nothing here.
    bool EnsureRunning(const WorkerContext& context) const;

  private:
    bool local_ = false;
    std::filesystem::path binary_;
    std::filesystem::path certificateDirectory_;
    std::string certificateError_;  // empty when the certificates are ready
};

}  // namespace vt
