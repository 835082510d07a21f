/*
 * Checks the conversion between byte offsets and line positions in both directions, on small texts
 * whose expected offsets are counted by hand.
 */
#include "text_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvidor::lsp {
namespace {

struct Case {
  std::size_t offset;
  Position utf8;
  Position utf16;
};

TEST(TextLines, CountsCharactersInEachEncoding) {
  // Line ends LF, CR LF and CR; U+00E9 is 2 bytes and 1 unit, U+20AC 3 and 1, U+1D11E
  // 4 and 2; 0xFF is no UTF-8 and counts as one.
  const std::string text = "ab\n\xC3\xA9x\r\n\xE2\x82\xAC\xF0\x9D\x84\x9Ey\r\xFFz";
  const TextLines lines(text);
  EXPECT_EQ(lines.line_count(), 4U);
  // Every offset here starts a character or ends a line, so it survives the round trip; 7, between
  // CR and LF, is left out.
  const std::vector<Case> cases = {
      {0, {0, 0}, {0, 0}},   {2, {0, 2}, {0, 2}},    {3, {1, 0}, {1, 0}},
      {5, {1, 2}, {1, 1}},   {6, {1, 3}, {1, 2}},    {8, {2, 0}, {2, 0}},
      {11, {2, 3}, {2, 1}},  {15, {2, 7}, {2, 3}},   {16, {2, 8}, {2, 4}},
      {17, {3, 0}, {3, 0}},  {18, {3, 1}, {3, 1}},   {19, {3, 2}, {3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(lines.position(c.offset, PositionEncoding::Utf8), c.utf8);
    EXPECT_EQ(lines.position(c.offset, PositionEncoding::Utf16), c.utf16);
    EXPECT_EQ(lines.offset(c.utf8, PositionEncoding::Utf8), c.offset);
    EXPECT_EQ(lines.offset(c.utf16, PositionEncoding::Utf16), c.offset);
  }
}

TEST(TextLines, ClampsPositionsBeyondTheText) {
  const std::string text = "ab\r\ncd";
  const TextLines lines(text);
  // The line's end lies before its CR LF, hence 2 and not 4.
  EXPECT_EQ(lines.offset({0, 9}, PositionEncoding::Utf16), 2U);
  EXPECT_EQ(lines.offset({5, 0}, PositionEncoding::Utf8), 6U);
  EXPECT_EQ(lines.offset_of_column(2, 2), 5U);
  EXPECT_EQ(lines.offset_of_column(1, 1), 0U);
  // Zero lies below the 1-based range and must give 0, not wrap around.
  EXPECT_EQ(lines.offset_of_column(0, 0), 0U);
}

}  // namespace
}  // namespace kelvidor::lsp
