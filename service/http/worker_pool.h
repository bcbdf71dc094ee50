#pragma once
// The threads that run the heavy requests (recognitions): a fixed number, each running one
// request at a time, in the order the requests came. Connections are read elsewhere; only
// complete requests come here.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace vt::ocrd {

class WorkerPool {
  public:
    explicit WorkerPool(unsigned count);
    // Runs the jobs already given, then ends the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs `job` on a worker and returns once it has run.
    void Run(const std::function<void()>& job);

  private:
    void Work();

    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::packaged_task<void()>> jobs_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace vt::ocrd
