#pragma once
// Settings shared by the libcurl adapters. The defaults are the production ones; tests inject a
// CA of their own, a small body cap and short time-outs.

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/user_folders.h"

namespace vt {

struct CurlSettings {
    // Trusted besides the system store; a missing file adds nothing. By default the local
    // service's CA in the running user's data folder.
    std::string extraCaFile = (ServiceCertificateDirectory() / "ca.pem").string();
    // A response body beyond this makes the exchange fail.
    std::size_t maxBodyBytes = std::size_t{64} << 20;
    // Limit for resolving the name, connecting and the TLS handshake.
    std::chrono::milliseconds connectTimeout{15000};
    // An exchange fails when no byte has been received or sent for this long, once connected (a
    // dead or stalled server).
    std::chrono::milliseconds stallTimeout{30000};
};

}  // namespace vt
