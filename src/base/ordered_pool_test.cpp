/*
 * Drives OrderedPool with small jobs whose `value` tells whether they ran: it comes from the job's
 * number, so it is 0 or more, while a result that no job filled keeps -1. The test's thread hands
 * out and takes, the pool's threads do the jobs, and one test has every thread refused so that the
 * caller does them. Counters and flags shared with the jobs are atomics declared before the pool,
 * so they outlive its threads.
 */
#include "base/ordered_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>

namespace kelvidor {
namespace {

struct Value {
  int value = -1;  // -1: not begun
  std::exception_ptr error;
};

constexpr std::size_t kJobs = 8;

TEST(OrderedPool, TakesResultsInOrderWhateverOrderTheThreadsFinishIn) {
  for (const std::size_t threads : {1U, 3U, 8U}) {
    SCOPED_TRACE(threads);
    // The later a job, the sooner it ends.
    OrderedPool<Value> pool(kJobs, threads, [](std::size_t k, const std::stop_token&) {
      // With eight threads job 0 sleeps 8 ms and job 7 only 1 ms, so they tend to finish in the
      // reverse of the order they are taken in.
      std::this_thread::sleep_for(std::chrono::milliseconds(kJobs - k));
      return Value{static_cast<int>(k) * 10, nullptr};
    });
    ASSERT_TRUE(pool.started());
    for (const std::size_t k : {5U, 0U, 7U, 2U, 1U, 6U, 3U, 4U}) pool.hand_out(k);
    pool.hand_out(5);  // a second time: still once
    for (std::size_t k = 0; k < kJobs; ++k) EXPECT_EQ(pool.take(k).value, static_cast<int>(k) * 10);
  }
}

TEST(OrderedPool, TheFirstFailureStopsTheRest) {
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "thrown" : "in the result");
    std::atomic<int> begun{0};
    OrderedPool<Value> pool(kJobs, 3, [&](std::size_t k, const std::stop_token&) {
      ++begun;
      if (k != 2) return Value{static_cast<int>(k), nullptr};
      if (throws) throw std::runtime_error("job 2 failed");
      return Value{2, std::make_exception_ptr(std::runtime_error("job 2 failed"))};
    });
    // Jobs 0 and 1 are taken before job 2 is handed out: otherwise its failure could stop the pool
    // before they began, and they would leave -1.
    pool.hand_out(0);
    pool.hand_out(1);
    EXPECT_EQ(pool.take(0).value, 0);
    EXPECT_EQ(pool.take(1).value, 1);
    pool.hand_out(2);
    const Value failed = pool.take(2);
    ASSERT_NE(failed.error, nullptr);
    EXPECT_THROW(std::rethrow_exception(failed.error), std::runtime_error);
    // Certain by now: attempt requests the stop before finish marks job 2 done, and take waits for
    // that mark.
    EXPECT_TRUE(pool.stopped());
    // No job begins after it: handed out, they are done without a result.
    for (std::size_t k = 3; k < kJobs; ++k) pool.hand_out(k);
    for (std::size_t k = 3; k < kJobs; ++k) EXPECT_EQ(pool.take(k).value, -1);
    EXPECT_EQ(begun.load(), 3);
  }
}

TEST(OrderedPool, WithoutThreadsTheCallerDoesEachJobAsItIsHandedOut) {
  std::atomic<int> begun{0};
  // start_threads catches this error, so the pool stays empty and hand_out calls the job itself.
  const ThreadStart refused = [](const std::function<void()>&) -> std::jthread {
    throw std::system_error(EAGAIN, std::generic_category());
  };
  OrderedPool<Value> pool(
      kJobs, 4,
      [&](std::size_t k, const std::stop_token&) {
        ++begun;
        return Value{static_cast<int>(k), nullptr};
      },
      refused);
  EXPECT_FALSE(pool.started());
  pool.hand_out(3);
  EXPECT_EQ(begun.load(), 1);
  pool.hand_out(1);
  // Without the close, take(0) would wait for ever, since nothing else marks job 0 done.
  pool.close();
  EXPECT_EQ(pool.take(1).value, 1);
  EXPECT_EQ(pool.take(3).value, 3);
  // Never handed out, and closed: done without being begun.
  EXPECT_EQ(pool.take(0).value, -1);
  EXPECT_EQ(begun.load(), 2);
}

TEST(OrderedPool, AStopEndsTheJobInHandAndBeginsNoOther) {
  std::atomic<bool> running{false};
  OrderedPool<Value> pool(kJobs, 2, [&](std::size_t k, const std::stop_token& stop) {
    if (k != 0) return Value{static_cast<int>(k), nullptr};
    // Tells the test that the job has begun: a stop requested earlier would make attempt skip it,
    // and Cancelled would never be thrown.
    running = true;
    while (!stop.stop_requested()) std::this_thread::yield();
    throw Cancelled{};
  });
  pool.hand_out(0);
  while (!running) std::this_thread::yield();
  pool.request_stop();
  // Cancelled is no failure: job 0 leaves no error, and nothing after it begins.
  const Value stopped = pool.take(0);
  EXPECT_EQ(stopped.error, nullptr);
  EXPECT_EQ(stopped.value, -1);
  for (std::size_t k = 1; k < kJobs; ++k) pool.hand_out(k);
  for (std::size_t k = 1; k < kJobs; ++k) EXPECT_EQ(pool.take(k).value, -1);
}

}  // namespace
}  // namespace kelvidor
