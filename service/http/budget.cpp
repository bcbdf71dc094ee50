/*
 * Hands out shares of a fixed total in strict arrival order. Each Take draws a ticket and waits
 * until its turn comes and its amount is free. A Share returns its amount when destroyed or
 * assigned over. TryAdd grows a share only while no Take is waiting.
 */
#include "service/http/budget.h"

#include <algorithm>
#include <utility>

namespace vt::ocrd {

Budget::Budget(std::uint64_t total) : total_(total), free_(total) {}

Budget::Share Budget::Take(std::uint64_t amount) {
    // The amount is capped at the total, so a larger request can still be met once everything is
    // free. Zero needs no wait and gives an empty share.
    amount = std::min(amount, total_);
    if (amount == 0) return Share();
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    // A later, smaller request cannot pass an earlier one that does not fit yet.
    changed_.wait(lock, [&] { return nowServing_ == ticket && amount <= free_; });
    free_ -= amount;
    ++nowServing_;
    lock.unlock();
    changed_.notify_all();  // the next in line may fit as well
    return Share(this, amount);
}

bool Budget::TryAdd(Share& share, std::uint64_t amount) {
    std::lock_guard lock(mutex_);
    // nowServing_ equal to nextTicket_ means no Take is waiting, so adding here cannot jump the
    // queue.
    if (nowServing_ != nextTicket_ || amount > free_) return false;
    free_ -= amount;
    share.budget_ = this;
    share.amount_ += amount;
    return true;
}

void Budget::GiveBack(std::uint64_t amount) {
    {
        std::lock_guard lock(mutex_);
        free_ += amount;
    }
    changed_.notify_all();
}

Budget::Share::Share(Share&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), amount_(std::exchange(other.amount_, 0)) {}

// This share's own amount is returned before it takes over the other's.
Budget::Share& Budget::Share::operator=(Share&& other) noexcept {
    if (this != &other) {
        GiveBack();
        budget_ = std::exchange(other.budget_, nullptr);
        amount_ = std::exchange(other.amount_, 0);
    }
    return *this;
}

Budget::Share::~Share() {
    GiveBack();
}

void Budget::Share::GiveBack() {
    if (budget_ != nullptr) budget_->GiveBack(amount_);
    budget_ = nullptr;
    amount_ = 0;
}

}  // namespace vt::ocrd
