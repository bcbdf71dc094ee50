// The budget that requests take shares of: a share that does not fit waits, in order of asking.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "service/http/budget.h"

namespace vt::ocrd {
namespace {

using namespace std::chrono_literals;

// Starts `Take(amount)` on its own thread and waits until it has asked for its turn.
std::future<Budget::Share> TakeLater(Budget& budget, std::uint64_t amount) {
    auto share = std::async(std::launch::async, [&budget, amount] { return budget.Take(amount); });
    std::this_thread::sleep_for(50ms);
    return share;
}

bool Ready(std::future<Budget::Share>& share) {
    return share.wait_for(0ms) == std::future_status::ready;
}

TEST(Budget, AShareThatDoesNotFitWaitsUntilEnoughIsGivenBack) {
    Budget budget(100);
    Budget::Share first = budget.Take(60);
    Budget::Share second = budget.Take(40);  // fits exactly
    auto third = TakeLater(budget, 30);
    EXPECT_FALSE(Ready(third));
    second = Budget::Share();  // 40 back: enough
    ASSERT_EQ(third.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(third.get().amount(), 30u);
}

TEST(Budget, LaterSmallSharesDoNotPassAWaitingLargeOne) {
    Budget budget(100);
    auto held = std::make_unique<Budget::Share>(budget.Take(50));
    auto large = TakeLater(budget, 80);
    auto small = TakeLater(budget, 10);  // would fit now, but the large one asked first
    EXPECT_FALSE(Ready(large));
    EXPECT_FALSE(Ready(small));
    held.reset();
    ASSERT_EQ(large.wait_for(5s), std::future_status::ready);
    ASSERT_EQ(small.wait_for(5s), std::future_status::ready);  // 80 + 10 fit together
}

TEST(Budget, OversizedAndEmptySharesNeverWaitForEver) {
    Budget budget(100);
    {
        Budget::Share whole = budget.Take(1000);  // more than there is: the whole budget
        EXPECT_EQ(whole.amount(), 100u);
        Budget::Share nothing = budget.Take(0);  // takes nothing, so it need not wait
        EXPECT_EQ(nothing.amount(), 0u);
    }
    EXPECT_EQ(budget.Take(100).amount(), 100u);  // everything came back
}

// Bodies grow their share piece by piece without waiting: a piece that does not fit, or would pass
// a share waiting in line, is refused and the share keeps what it had.
TEST(Budget, APieceIsAddedAtOnceOrRefused) {
    Budget budget(100);
    Budget::Share body;
    EXPECT_TRUE(budget.TryAdd(body, 30));
    EXPECT_TRUE(budget.TryAdd(body, 40));
    EXPECT_EQ(body.amount(), 70u);
    Budget::Share other = budget.Take(20);
    EXPECT_FALSE(budget.TryAdd(body, 11));  // 10 left
    EXPECT_EQ(body.amount(), 70u);
    auto waiting = TakeLater(budget, 50);
    EXPECT_FALSE(budget.TryAdd(body, 5));  // fits, but a share waits in line
    body = Budget::Share();                // 70 back
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(budget.TryAdd(body, 30));
    EXPECT_FALSE(budget.TryAdd(body, 1));  // 20 + 50 + 30: full
}

TEST(Budget, ManyThreadsNeverHoldMoreThanTheTotal) {
    Budget budget(10);
    std::atomic<int> held = 0;
    std::atomic<int> most = 0;
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, amount = 1 + i % 4] {
            for (int round = 0; round < 200; ++round) {
                Budget::Share share = budget.Take(amount);
                int now = held += amount;
                for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
                }
                held -= amount;
            }
        });
    }
    threads.clear();
    EXPECT_LE(most, 10);
    EXPECT_EQ(held, 0);
}

}  // namespace
}  // namespace vt::ocrd
