#include "service/http/head_deadlines.h"

#include <sys/socket.h>

namespace vt::ocrd {

using Clock = std::chrono::steady_clock;

void HeadDeadlines::Opened(MHD_Connection* connection, int fd) {
    std::lock_guard lock(mutex_);
    waits_[connection] = {fd, true, Clock::now()};
}

void HeadDeadlines::HeadComplete(MHD_Connection* connection) {
    std::lock_guard lock(mutex_);
    if (auto wait = waits_.find(connection); wait != waits_.end()) wait->second.waiting = false;
}

void HeadDeadlines::Answered(MHD_Connection* connection) {
    std::lock_guard lock(mutex_);
    if (auto wait = waits_.find(connection); wait != waits_.end()) {
        wait->second.waiting = true;
        wait->second.since = Clock::now();
    }
}

void HeadDeadlines::Closed(MHD_Connection* connection) {
    std::lock_guard lock(mutex_);
    waits_.erase(connection);
}

// The socket stays open until its connection is closed, which Closed reports under the same
// lock: a socket shut down here is never one that has been reused.
void HeadDeadlines::ShutDownLate() {
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    for (auto& [connection, wait] : waits_) {
        if (!wait.waiting || now - wait.since <= allowed_) continue;
        ::shutdown(wait.fd, SHUT_RDWR);
        wait.waiting = false;
    }
}

}  // namespace vt::ocrd
