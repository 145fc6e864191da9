#include "platform/FlushTogether.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

// Every flush runs to its end before the call returns, a failing one among
// them does not keep the others from running, and the result tells of it.
TEST(FlushTogether, RunsEveryFlushAndTellsWhetherAllSucceeded) {
  for (int failing = -1; failing < 4; ++failing) {
    std::atomic<int> ran{0};
    std::vector<std::function<bool()>> flushes;
    for (int i = 0; i < 4; ++i)
      flushes.push_back([&ran, i, failing] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++ran;
        return i != failing;
      });
    EXPECT_EQ(FlushTogether(flushes), failing < 0) << "failing " << failing;
    EXPECT_EQ(ran.load(), 4) << "failing " << failing;
  }
  EXPECT_TRUE(FlushTogether({}));
}

// The point of it: flushes that wait overlap instead of queueing.
TEST(FlushTogether, FlushesOverlap) {
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::vector<std::function<bool()>> flushes(3, [&] {
    const int now = ++inside;
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    --inside;
    return true;
  });
  EXPECT_TRUE(FlushTogether(flushes));
  EXPECT_GE(most.load(), 2);
}

}  // namespace
}  // namespace platform
