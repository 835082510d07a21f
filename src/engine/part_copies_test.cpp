#include "engine/part_copies.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>

#include "base/cancelled.hpp"

namespace kelvidor {
namespace {

// Whether `pending` is still waiting: a wait that ought to go on is given a while to
// end wrongly.
template <typename T>
bool still_waiting(const std::future<T>& pending) {
  return pending.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout;
}

// A copy learns the bytes it checks range by range as pass 1 comes to them: from each
// restart to the next with the hash pass 1 found there, a part from its own restart on,
// the last range once pass 1 has read the document to its end. A document pass 1 does
// not read in parts is one range from the start, known at once, so that its copy reads
// on beside pass 1; only its hash waits for pass 1's end.
TEST(LoggedRangesTest, GiveEachRangeOnceThePassBeforeHasComeToIt) {
  RestartLog log;
  log.opened(0, true);
  log.opened(1, false);
  log.add(0, {100, {}, 7});
  log.add(0, {250, {}, 8});

  LoggedRanges whole(log, 0, 0);
  EXPECT_EQ(whole.range_end(0), 100U);
  EXPECT_EQ(whole.range_hash(0), 7U);
  EXPECT_EQ(whole.range_end(1), 250U);
  EXPECT_EQ(whole.range_hash(1), 8U);
  LoggedRanges part(log, 0, 1);
  EXPECT_EQ(part.range_end(0), 250U);
  EXPECT_EQ(part.range_hash(0), 8U);
  std::future<std::uint64_t> last_end =
      std::async(std::launch::async, [&] { return whole.range_end(2); });
  EXPECT_TRUE(still_waiting(last_end));

  LoggedRanges unparted(log, 1, 0);
  EXPECT_EQ(unparted.range_end(0), ContentRanges::kToTheEnd);
  std::future<std::uint64_t> unparted_hash =
      std::async(std::launch::async, [&] { return unparted.range_hash(0); });
  EXPECT_TRUE(still_waiting(unparted_hash));

  log.finish(0, 9);
  EXPECT_EQ(last_end.get(), ContentRanges::kToTheEnd);
  EXPECT_EQ(whole.range_hash(2), 9U);
  log.finish(1, 11);
  EXPECT_EQ(unparted_hash.get(), 11U);
}

// Once pass 1 has ended on an error, a copy waiting for a range stops, unreported.
TEST(LoggedRangesTest, StopWhenThePassBeforeIsAbandoned) {
  RestartLog log;
  log.opened(0, true);
  LoggedRanges ranges(log, 0, 0);
  std::future<std::uint64_t> end =
      std::async(std::launch::async, [&] { return ranges.range_end(0); });
  EXPECT_TRUE(still_waiting(end));
  log.abandon();
  EXPECT_THROW(end.get(), Cancelled);
  EXPECT_THROW(ranges.range_hash(0), Cancelled);
}

}  // namespace
}  // namespace kelvidor
