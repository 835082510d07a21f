/*
 * Runs Console on real descriptors (pipes, /dev/full, an unlinked temporary file) and checks which
 * bytes arrive, and when.
 */
#include "base/console.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace kelvidor {
namespace {

TEST(Console, WritesWholeTextsUntilAWriteFails) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  Console console(ends[1]);
  console.print("Pass 1, file CH1.DOC\r");
  console.print("");
  EXPECT_FALSE(console.lost());
  char got[64] = {};
  // 20 characters and the carriage return; the empty print adds nothing.
  EXPECT_EQ(::read(ends[0], got, sizeof got), 21);
  EXPECT_EQ(std::string(got), "Pass 1, file CH1.DOC\r");
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(Console, AConsoleThatCannotBeWrittenIsLostAndStaysQuiet) {
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  Console console(full);
  // /dev/full opens normally but fails writes with ENOSPC, so the loss shows only once something
  // is printed.
  console.print("KELVIDOR\n");
  EXPECT_TRUE(console.lost());
  console.print("more\n");
  EXPECT_TRUE(console.lost());
  ::close(full);
}

TEST(Console, AFileConsoleHoldsItsTextUntilReleased) {
  char name[] = "/tmp/console_test_XXXXXX";
  const int file = ::mkstemp(name);
  ASSERT_GE(file, 0);
  ::unlink(name);
  Console console(file);
  console.hold_if_file();
  console.print("KELVIDOR\n");
  // An end offset of 0 means an empty file: the text is still in the console's memory. The offset
  // stays 0, so release() writes from the start.
  EXPECT_EQ(::lseek(file, 0, SEEK_END), 0);
  console.release();
  console.print("Pass 1\r");
  char got[64] = {};
  // 9 bytes released, then 7 written directly, since release() also ends the holding.
  EXPECT_EQ(::pread(file, got, sizeof got, 0), 16);
  EXPECT_EQ(std::string(got), "KELVIDOR\nPass 1\r");
  ::close(file);

  // A pipe is no file: its text is shown at once.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  Console piped(ends[1]);
  piped.hold_if_file();
  piped.print("now");
  EXPECT_EQ(::read(ends[0], got, sizeof got), 3);
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace kelvidor
