/*
 * Queues text and appends it to the result box only once the due time has passed; each flush sets
 * the next due time from its append's duration.
 */
#include "recognition/result_batches.h"

#include <algorithm>

namespace vt {
namespace {

constexpr std::chrono::milliseconds kShortestWait{100};
constexpr int kIdleShare = 4;

}  // namespace

ResultBatches::ResultBatches(MainWindowServices& window)
    : window_(window), due_(Clock::now() + kShortestWait) {}

void ResultBatches::Add(const Text& text) {
    queued_ += text;
    if (Clock::now() >= due_) Flush();
}

void ResultBatches::Flush() {
    if (queued_.empty()) return;
    const Clock::time_point start = Clock::now();
    window_.AppendControlText(control::kResultBox, queued_);
    queued_.clear();
    const Clock::time_point end = Clock::now();
    // An append taking 50 ms waits 200 ms; one taking 10 ms keeps the 100 ms floor.
    due_ = end + std::max<Clock::duration>(kShortestWait, (end - start) * kIdleShare);
}

}  // namespace vt
