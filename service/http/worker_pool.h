#pragma once
// The threads that run the heavy requests (recognitions): a fixed number, each running one
// request at a time, in the order the requests came. Connections are read elsewhere; only
// complete requests come here, and the job itself hands its answer back.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vt::ocrd {

class WorkerPool {
  public:
    explicit WorkerPool(unsigned count);
    // Drops the jobs not yet started, waits for the ones under way and ends the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues `job` for the next free worker.
    void Post(std::function<void()> job);

  private:
    void Work();

    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> jobs_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace vt::ocrd
