#pragma once
// Starts the local OCR service on demand: when nothing listens on its loopback port, the
// service is started in a session of its own, so that it outlives the program and serves the
// next start and other sessions too.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vt {

struct ServiceCommand {
    std::filesystem::path binary;
    std::vector<std::string> arguments;  // after the program name
    // Gets the service's output. The log of the previous start is kept as <log>.old.
    std::filesystem::path logFile;
};

// True when something accepts a TCP connection on 127.0.0.1:`port` within `timeout`.
bool SomethingListens(int port, std::chrono::milliseconds timeout);

enum class ServiceStart { kAlreadyListening, kStarted, kFailed };

// Starts `command` unless something listens on 127.0.0.1:`port`, and waits until the new
// service listens. It fails, with a reason in `error`, when the service cannot be started, ends
// before it listens, or does not listen within `readyTimeout` (it is then stopped); the reason
// is also added to the log. Blocks the
// calling thread; programs starting at the same time take turns (a lock beside the log), so
// only one of them starts a service.
ServiceStart StartServiceUnlessListening(int port, const ServiceCommand& command,
                                         std::chrono::seconds readyTimeout, std::string& error);

// Ends the process `pid` that listens on `port`: SIGTERM, and SIGKILL when it still holds the
// port after `timeout`. True when nothing listens on the port afterwards.
bool StopService(int pid, int port, std::chrono::seconds timeout);

}  // namespace vt
