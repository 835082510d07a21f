/*
 * Compares what CapturedText holds with a plain string of the same bytes, added singly and in
 * runs, around its size limit and after clearing.
 */
#include "document/captured_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvidor {
namespace {

const unsigned char* bytes_of(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// A listing entry shows at most eighty bytes of its line, however they were written.
TEST(CapturedText, KeepsTheFirstEightyBytesWrittenOneByOneOrInRuns) {
  const std::string line(100, 'x');
  for (const std::size_t first : {0u, 1u, 79u, 80u, 100u}) {
    SCOPED_TRACE(first);
    CapturedText capture;
    for (std::size_t i = 0; i < first; ++i) capture.add(static_cast<unsigned char>('a' + i % 26));
    // With 79 bytes held, one of these 21 still fits; with 80 none does, and with 100 the run is
    // empty.
    capture.add(bytes_of(line), line.size() - first);
    std::string expected;
    for (std::size_t i = 0; i < first; ++i) expected.push_back(static_cast<char>('a' + i % 26));
    expected += line.substr(0, line.size() - first);
    EXPECT_EQ(capture.text(), expected.substr(0, 80));
  }
}

TEST(CapturedText, KeepsEveryByteValueAndClearingEmptiesIt) {
  CapturedText capture;
  EXPECT_TRUE(capture.empty());
  // The explicit length 9 keeps the string from ending at its zero byte.
  const std::string line(" Intro\0\xFF\r", 9);
  capture.add(bytes_of(line), line.size());
  EXPECT_EQ(capture.text(), line);
  EXPECT_FALSE(capture.empty());
  capture.clear();
  EXPECT_TRUE(capture.empty());
  EXPECT_EQ(capture.text(), "");
  // Clearing resets only the length, so this byte must overwrite the first old one.
  capture.add('Z');
  EXPECT_EQ(capture.text(), "Z");
}

}  // namespace
}  // namespace kelvidor
