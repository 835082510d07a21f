#include "base/start_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <new>
#include <system_error>

namespace kelvidor {
namespace {

// A start that lets `room` threads start and refuses the rest, as the system does at
// a limit on processes (or, with `memory`, on memory).
ThreadStart refusing_after(std::size_t room, bool memory = false) {
  return [room, memory, started = std::size_t{0}](std::function<void()> body) mutable {
    if (started == room) {
      if (memory) throw std::bad_alloc();
      throw std::system_error(EAGAIN, std::generic_category());
    }
    ++started;
    return std::jthread(std::move(body));
  };
}

TEST(StartThreads, ARefusedStartLeavesTheWorkToThoseThatStarted) {
  struct Case {
    std::size_t room;
    bool memory;
  };
  for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{8, false}}) {
    SCOPED_TRACE(testing::Message() << "room " << c.room << (c.memory ? ", memory" : ""));
    constexpr std::size_t kItems = 1000;
    std::vector<std::atomic<int>> done(kItems);
    std::atomic<std::size_t> next{0};
    const auto sweep = [&](std::size_t) {
      for (std::size_t i = next++; i < kItems; i = next++) ++done[i];
    };
    {
      std::vector<std::jthread> pool;
      start_threads(pool, 4, sweep, refusing_after(c.room, c.memory));
      EXPECT_EQ(pool.size(), std::min<std::size_t>(c.room, 4));
      // The caller takes its share, or all of it when nothing started.
      sweep(4);
    }
    for (std::size_t i = 0; i < kItems; ++i) ASSERT_EQ(done[i].load(), 1) << i;
  }
}

}  // namespace
}  // namespace kelvidor
