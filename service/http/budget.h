#pragma once
// An amount of a resource (bytes of request bodies, decoded pixels) that requests take shares of.
// A share that does not fit waits until earlier shares have been given back; requests are served
// in the order they asked, so a large share is never passed over for ever.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vt::ocrd {

class Budget {
  public:
    explicit Budget(std::uint64_t total);
    Budget(const Budget&) = delete;
    Budget& operator=(const Budget&) = delete;

    // A share, given back when it goes out of scope.
    class Share {
      public:
        Share() = default;
        Share(Share&& other) noexcept;
        Share& operator=(Share&& other) noexcept;
        ~Share();
        std::uint64_t amount() const { return amount_; }

      private:
        friend class Budget;
        Share(Budget* budget, std::uint64_t amount) : budget_(budget), amount_(amount) {}
        void GiveBack();

        Budget* budget_ = nullptr;
        std::uint64_t amount_ = 0;
    };

    // Waits until `amount` fits beside the shares held and every earlier request has its share.
    // An amount over the whole budget takes the whole budget; zero takes nothing and never waits.
    Share Take(std::uint64_t amount);

    // Adds `amount` to `share` (empty or of this budget) without waiting: false when it does not
    // fit beside the shares held or a request waits in line.
    bool TryAdd(Share& share, std::uint64_t amount);

    std::uint64_t total() const { return total_; }

  private:
    void GiveBack(std::uint64_t amount);

    const std::uint64_t total_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t free_;
    std::uint64_t nextTicket_ = 0;  // the order in which requests asked
    std::uint64_t nowServing_ = 0;
};

}  // namespace vt::ocrd
