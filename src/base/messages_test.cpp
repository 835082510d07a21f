#include "base/messages.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kelvidor {
namespace {

// The cases where fmt could print other bytes than the program always has: fields
// padded by bytes and never cut, 16-bit values at their ends, the byte of a number
// and top-bit bytes. The expected texts are those of the formats before fmt.
TEST(Messages, PrintTheBytesTheyAlwaysHave) {
  const std::string accented = "\xc3\xa9t\xc3\xa9.DOC";
  const std::string wide = "\xe4\xb8\xad\xe6\x96\x87.DOC";
  const std::string long_name(40, 'n');
  const std::int16_t lowest = INT16_MIN;
  const std::int16_t highest = INT16_MAX;
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {format_message(messages::kProgress, 1, "CH1.DOC"), "Pass 1, file                   CH1.DOC\r"},
      {format_message(messages::kProgress, 2, accented),
       "Pass 2, file                 \xc3\xa9t\xc3\xa9.DOC\r"},
      {format_message(messages::kProgress, 2, wide),
       "Pass 2, file                \xe4\xb8\xad\xe6\x96\x87.DOC\r"},
      {format_message(messages::kProgress, 1, long_name), "Pass 1, file " + long_name + "\r"},
      {format_message(messages::kProgress, 1, ""), "Pass 1, file                          \r"},
      {format_message(messages::kInvalidAttributeCode, '\xe9'), "Invalid attribute code \xe9\n"},
      {format_message(messages::kInvalidAttributeCode, '\0'),
       std::string("Invalid attribute code \0\n", 25)},
      {format_message(messages::kHintUnknownOption, "x/\xe9", '\xe9'),
       "hint: 'x/\xe9': /\xe9 is no option; the options are /C, /O, /E, /J, /W and /S\n"},
      {format_message(messages::kTooLargeForRoman, highest),
       "\nLevel number 32767 too large for conversion to roman numerals\n"},
      {format_message(messages::kTooLargeForAlpha, lowest),
       "\nLevel number -32768 too large for conversion to alpha\n"},
      {format_message(messages::kRoomForSymbols, 250000), "Room for 250000 symbol table entries\n\n"},
      {format_message(messages::kControlFileTooLarge, "BOOK.CTL", 2147483647),
       "\nControl file BOOK.CTL holds more than 2147483647 MiB, far more than any book lists\n"},
      {format_message(messages::kOutputWrittenTwice, "A.APN", "A.DOC", "A.TXT"),
       "\nOutput file A.APN would be written twice, as A.DOC and as A.TXT\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

}  // namespace
}  // namespace kelvidor
