/*
 * Checks WriteBehind with real files: block order and content, when a failed write is reported,
 * and a refused thread. The caller fills a block, hands it over and gets another back in the same
 * pointer, so errors surface one call late.
 */
#include "base/write_behind.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "support/fatal_message.hpp"
#include "support/file_messages.hpp"
#include "support/scratch_folder.hpp"

namespace kelvidor {
namespace {

using test_support::fatal_message;
using test_support::kMessages;
// Blocks change owner at each hand-over, so the caller's must be as large as the writer's.
constexpr std::size_t kBlock = 4096;

class WriteBehindTest : public test_support::ScratchFolderTest {};

TEST_F(WriteBehindTest, TheFileGetsTheBlocksInTheOrderHandedOver) {
  File out = File::create(path("F.BIN"), kMessages);
  std::string expected;
  {
    WriteBehind writer(kBlock);
    ASSERT_TRUE(writer.started());
    auto block = std::make_unique<unsigned char[]>(kBlock);
    for (std::size_t i = 0; i < 40; ++i) {
      // Blocks of every length up to a whole one, each of its own byte.
      const std::size_t count = (i * 997) % kBlock + 1;
      // Lengths run from 1 to kBlock: i = 0 gives 1, i = 4 gives 3989, i = 5 wraps round to 890.
      std::memset(block.get(), static_cast<int>('a' + i % 26), count);
      expected.append(count, static_cast<char>('a' + i % 26));
      writer.hand_over(out, block, count);
    }
    // Reports an error of the last block, which the destructor would drop.
    writer.wait();
  }
  out.close();
  EXPECT_EQ(read("F.BIN"), expected);
}

TEST_F(WriteBehindTest, AFailedWriteIsThrownAtTheNextHandOver) {
  File full = File::open_for_writing("/dev/full", kMessages);
  WriteBehind writer(kBlock);
  auto block = std::make_unique<unsigned char[]>(kBlock);
  // Opening /dev/full works but writing to it fails, on the other thread, so this call returns
  // normally.
  writer.hand_over(full, block, kBlock);
  EXPECT_EQ(fatal_message([&] { writer.hand_over(full, block, kBlock); }), "transfer /dev/full\n");
  // Thrown once: nothing was handed over after it.
  EXPECT_TRUE(writer.settle());
  EXPECT_NO_THROW(writer.wait());
}

// The refusal does not leave the constructor; it shows only as an empty thread_.
TEST(WriteBehind, SaysSoWhenItsThreadCannotStart) {
  const ThreadStart refused = [](const std::function<void()>&) -> std::jthread {
    throw std::system_error(EAGAIN, std::generic_category());
  };
  const WriteBehind writer(kBlock, refused);
  EXPECT_FALSE(writer.started());
}

}  // namespace
}  // namespace kelvidor
