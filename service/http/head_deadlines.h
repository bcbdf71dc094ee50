#pragma once
// The time each connection has to complete its TLS handshake and the head of its next request:
// a client that sends its head a byte at a time, never silent for long, would otherwise keep its
// connection for ever. Late connections are shut down; the server then closes them.

#include <chrono>
#include <mutex>
#include <unordered_map>

struct MHD_Connection;

namespace vt::ocrd {

class HeadDeadlines {
  public:
    explicit HeadDeadlines(std::chrono::steady_clock::duration allowed) : allowed_(allowed) {}

    // A connection on socket `fd` was accepted: its first head is awaited from now.
    void Opened(MHD_Connection* connection, int fd);
    // Its head is complete: no deadline while the request is under way.
    void HeadComplete(MHD_Connection* connection);
    // Its answer went out: the next head is awaited from now.
    void Answered(MHD_Connection* connection);
    void Closed(MHD_Connection* connection);

    // Shuts down the sockets of the connections whose head is late.
    void ShutDownLate();

  private:
    struct Wait {
        int fd = -1;
        bool waiting = true;
        std::chrono::steady_clock::time_point since;
    };

    const std::chrono::steady_clock::duration allowed_;
    std::mutex mutex_;
    std::unordered_map<MHD_Connection*, Wait> waits_;
};

}  // namespace vt::ocrd
