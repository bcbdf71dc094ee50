#include "service/engine/net_pool.h"

#include "service/engine/model_files.h"

namespace vt::ocrd {
namespace {

// Two lines of one width read at once: one per core of a desktop's usual two.
constexpr std::size_t kNetsPerCopy = 2;
// Networks kept loaded in all (a copy's first may go past it).
constexpr std::size_t kMaxNets = 6;

}  // namespace

NetPool::NetPool(std::vector<std::string> files) {
    for (std::string& file : files) copies_.push_back({std::move(file), {}, 0});
}

cv::Mat NetPool::Forward(std::size_t copy, const cv::Mat& blob) {
    cv::dnn::Net net = Take(copy);
    try {
        net.setInput(blob);
        cv::Mat output = net.forward().clone();
        GiveBack(copy, std::move(net));
        return output;
    } catch (...) {
        GiveBack(copy, std::move(net));
        throw;
    }
}

cv::dnn::Net NetPool::Take(std::size_t index) {
    std::unique_lock lock(mutex_);
    Copy& copy = copies_[index];
    for (;;) {
        if (!copy.idle.empty()) {
            cv::dnn::Net net = std::move(copy.idle.back());
            copy.idle.pop_back();
            return net;
        }
        if (copy.loaded < kNetsPerCopy &&
            (loaded_ < kMaxNets || DropIdleNetOtherThan(index) || copy.loaded == 0))
            break;
        returned_.wait(lock);
    }
    ++copy.loaded;
    ++loaded_;
    lock.unlock();
    cv::dnn::Net net;
    try {
        net = cv::dnn::readNetFromONNX(copy.file);
    } catch (const cv::Exception&) {
    }
    if (net.empty()) {
        lock.lock();
        --copy.loaded;
        --loaded_;
        returned_.notify_all();
        throw ModelError("cannot load the line recognizer " + copy.file);
    }
    return net;
}

void NetPool::GiveBack(std::size_t copy, cv::dnn::Net net) {
    std::lock_guard lock(mutex_);
    copies_[copy].idle.push_back(std::move(net));
    returned_.notify_all();
}

// Drops an idle network of another copy, of the one with the most loaded; false when none is
// idle.
bool NetPool::DropIdleNetOtherThan(std::size_t index) {
    Copy* victim = nullptr;
    for (std::size_t i = 0; i < copies_.size(); ++i) {
        Copy& other = copies_[i];
        if (i != index && !other.idle.empty() && (!victim || other.loaded > victim->loaded))
            victim = &other;
    }
    if (!victim) return false;
    victim->idle.pop_back();
    --victim->loaded;
    --loaded_;
    return true;
}

}  // namespace vt::ocrd
