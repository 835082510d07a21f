#include "line_index.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kelvidor::check {
namespace {

std::span<const unsigned char> bytes_of(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(LineIndex, LineFeedsLoneCarriageReturnsAndPairsEachEndOneLine) {
  // Lines: "ab" LF, "c" CR LF, "d" CR LF, then "efghijklmnop" without an end.
  const std::string text = "ab\nc\r\nd\r\nefghijklmnop";
  LineIndex index(bytes_of(text));
  const std::vector<std::pair<std::uint64_t, LinePosition>> cases = {
      {0, {1, 1}}, {2, {1, 3}}, {3, {2, 1}}, {4, {2, 2}},   {5, {2, 3}},   {6, {3, 1}},
      {7, {3, 2}}, {8, {3, 3}}, {9, {4, 1}}, {20, {4, 12}}, {21, {4, 13}},  // the end of the
                                                                            // document
  };
  for (const auto& [offset, expected] : cases) {
    SCOPED_TRACE(offset);
    const LinePosition position = index.locate(offset);
    EXPECT_EQ(position.line, expected.line);
    EXPECT_EQ(position.column, expected.column);
  }
  // Backwards too: the index starts again.
  EXPECT_EQ(index.locate(4).line, 2u);
  // The line a position stands on, without its line end.
  const std::vector<std::pair<std::uint64_t, std::string_view>> lines = {
      {1, "ab"}, {4, "c"}, {5, "c"}, {7, "d"}, {21, "efghijklmnop"}};
  for (const auto& [offset, expected] : lines) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(line_text(bytes_of(text), index.locate(offset)), expected);
  }
}

TEST(LineIndex, ACarriageReturnAloneAndOneBeforeALineFeed) {
  const std::string text = "a\rb\r\r\nc\r";
  LineIndex index(bytes_of(text));
  EXPECT_EQ(index.locate(2).line, 2u);  // b, after a lone CR
  EXPECT_EQ(index.locate(4).line, 3u);  // an empty line, after the next lone CR
  EXPECT_EQ(index.locate(5).line, 3u);  // the LF of CR LF, on that line
  EXPECT_EQ(index.locate(6).line, 4u);  // c, after CR LF
  EXPECT_EQ(index.locate(8).line, 5u);  // after the last, lone CR
}

TEST(LineIndex, LongLinesAcrossTheWordSkipAgreeWithCountingByteByByte) {
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += std::string(static_cast<std::size_t>(i % 23), 'x');
    text += i % 3 == 0 ? "\r\n" : (i % 3 == 1 ? "\n" : "\r");
  }
  std::vector<std::uint64_t> offsets;
  std::vector<LinePosition> expected;
  std::uint64_t line = 1;
  std::uint64_t start = 0;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    offsets.push_back(at);
    expected.push_back({line, at - start + 1});
    if (at == text.size()) break;
    const bool ends =
        text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'));
    if (ends) {
      ++line;
      start = at + 1;
    }
  }
  // Asked in reverse: locate_all sorts.
  std::vector<std::uint64_t> reversed(offsets.rbegin(), offsets.rend());
  LineIndex index(bytes_of(text));
  const std::vector<LinePosition> positions = index.locate_all(reversed);
  for (std::size_t i = 0; i < reversed.size(); ++i) {
    const LinePosition& want = expected[expected.size() - 1 - i];
    ASSERT_EQ(positions[i].line, want.line) << reversed[i];
    ASSERT_EQ(positions[i].column, want.column) << reversed[i];
  }
}

TEST(LineIndex, RandomLineEndsAgreeWithTheRuleAtEveryOffset) {
  std::mt19937 random(7);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same texts every run
  const char alphabet[] = {'a', '\r', '\n', 'b'};
  for (int round = 0; round < 20; ++round) {
    std::string text(static_cast<std::size_t>(random() % 300), 'a');
    for (char& c : text) c = alphabet[random() % 4];
    LineIndex step_by_step(bytes_of(text));
    std::uint64_t line = 1;
    std::uint64_t start = 0;
    for (std::size_t at = 0; at <= text.size(); ++at) {
      // From the start in one sweep (the wide path), and on from the offset before.
      const LinePosition position = LineIndex(bytes_of(text)).locate(at);
      const LinePosition stepped = step_by_step.locate(at);
      ASSERT_EQ(stepped.line, position.line) << round << " " << at;
      ASSERT_EQ(stepped.column, position.column) << round << " " << at;
      ASSERT_EQ(position.line, line) << round << " " << at;
      ASSERT_EQ(position.column, at - start + 1) << round << " " << at;
      if (at < text.size() && (text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() ||
                                                                         text[at + 1] != '\n')))) {
        ++line;
        start = at + 1;
      }
    }
  }
}

}  // namespace
}  // namespace kelvidor::check
