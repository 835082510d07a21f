#include "base/block_channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <stop_token>
#include <thread>

#include "base/cancelled.hpp"

namespace kelvidor {
namespace {

constexpr std::size_t kSize = 64;

// A block holding `value` in its first byte, as a producer fills it.
void fill(std::unique_ptr<unsigned char[]>& block, unsigned char value) {
  std::memset(block.get(), value, kSize);
}

TEST(BlockChannel, HandsBlocksOverInOrderAndReusesTheirStorage) {
  BlockPool pool(kSize, BlockPool::kNoBudget, 8);
  std::stop_source stop;
  BlockChannel channel(pool, 3, stop.get_token());
  constexpr int kBlocks = 500;
  std::atomic<int> pushed{0};
  std::jthread producer([&] {
    std::unique_ptr<unsigned char[]> block = std::make_unique<unsigned char[]>(kSize);
    for (int i = 0; i < kBlocks; ++i) {
      fill(block, static_cast<unsigned char>(i));
      channel.push(block, static_cast<std::size_t>(i) % kSize + 1);
      ++pushed;
    }
    channel.finish();
  });
  // Give the producer the chance to run ahead: it must stop at the capacity.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Block block;
  for (int i = 0; i < kBlocks; ++i) {
    // Back-pressure: never more pushed than taken plus what the channel holds.
    ASSERT_LE(pushed.load(), i + 3);
    ASSERT_TRUE(channel.pop(block));
    ASSERT_EQ(block.bytes[0], static_cast<unsigned char>(i));
    ASSERT_EQ(block.size, static_cast<std::size_t>(i) % kSize + 1);
    pool.give_back(std::move(block.bytes));
  }
  EXPECT_FALSE(channel.pop(block));
  EXPECT_FALSE(channel.pop(block));
  // The blocks in the channel, the one being filled and the one being read; nothing
  // is allocated per block.
  EXPECT_LE(pool.made(), 3U + 2U);
}

TEST(BlockChannel, CarriesAnErrorAfterTheBlocksBeforeIt) {
  BlockPool pool(kSize, BlockPool::kNoBudget, 8);
  BlockChannel channel(pool, 4, std::stop_token());
  std::unique_ptr<unsigned char[]> block = std::make_unique<unsigned char[]>(kSize);
  for (unsigned char i = 1; i <= 2; ++i) {
    fill(block, i);
    channel.push(block, kSize);
  }
  channel.finish(std::make_exception_ptr(std::runtime_error("read failed")));
  // A later end does not replace the first.
  channel.finish();
  Block taken;
  ASSERT_TRUE(channel.pop(taken));
  EXPECT_EQ(taken.bytes[0], 1);
  ASSERT_TRUE(channel.pop(taken));
  EXPECT_EQ(taken.bytes[0], 2);
  EXPECT_THROW(channel.pop(taken), std::runtime_error);
}

TEST(BlockChannel, TheBudgetBindsAllChannelsButTheFavouredOne) {
  // All channels together may hold one block; the favoured one up to its capacity.
  BlockPool pool(kSize, 1, 8);
  BlockChannel first(pool, 2, std::stop_token(), 0);
  BlockChannel second(pool, 2, std::stop_token(), 1);
  std::unique_ptr<unsigned char[]> block = std::make_unique<unsigned char[]>(kSize);
  second.push(block, kSize);
  std::atomic<bool> second_pushed{false};
  std::jthread producer([&] {
    std::unique_ptr<unsigned char[]> own = std::make_unique<unsigned char[]>(kSize);
    second.push(own, kSize);
    second_pushed = true;
  });
  // The favoured channel fills beyond the budget while the other waits.
  first.push(block, kSize);
  first.push(block, kSize);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(second_pushed.load());
  Block taken;
  ASSERT_TRUE(first.pop(taken));
  ASSERT_TRUE(first.pop(taken));
  // Still over the budget, by the other's own block; taking that one lets it go on.
  EXPECT_FALSE(second_pushed.load());
  ASSERT_TRUE(second.pop(taken));
  producer.join();
  EXPECT_TRUE(second_pushed.load());
  // Favoured now, the second fills to its capacity with the budget spent.
  pool.favour(1);
  second.push(block, kSize);
  second.finish();
  ASSERT_TRUE(second.pop(taken));
  ASSERT_TRUE(second.pop(taken));
  EXPECT_FALSE(second.pop(taken));
}

TEST(BlockChannel, AStopWakesAWaitingSideWithCancelled) {
  for (const bool producer_waits : {true, false}) {
    SCOPED_TRACE(producer_waits ? "producer waits" : "consumer waits");
    BlockPool pool(kSize, 1, 8);
    std::stop_source stop;
    BlockChannel channel(pool, 1, stop.get_token(), 1);
    std::unique_ptr<unsigned char[]> block = std::make_unique<unsigned char[]>(kSize);
    if (producer_waits) channel.push(block, kSize);
    std::atomic<bool> cancelled{false};
    std::jthread side([&] {
      try {
        Block taken;
        if (producer_waits) {
          channel.push(block, kSize);
        } else {
          (void)channel.pop(taken);
        }
      } catch (const Cancelled&) {
        cancelled = true;
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(cancelled.load());
    stop.request_stop();
    side.join();
    EXPECT_TRUE(cancelled.load());
    // Stopped, the channel holds nothing: the budget is free for another channel, and
    // both sides are told at once.
    BlockChannel other(pool, 1, std::stop_token(), 2);
    other.push(block, kSize);
    Block taken;
    EXPECT_THROW(channel.push(block, kSize), Cancelled);
    EXPECT_THROW((void)channel.pop(taken), Cancelled);
  }
}

}  // namespace
}  // namespace kelvidor
