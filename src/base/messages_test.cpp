#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/byte_text.hpp"
#include "base/format.hpp"

namespace kelvidor {
namespace {

std::string number(int value) {
  const fmt::format_int digits(value);
  return std::string(digits.data(), digits.size());
}

// The cases where fmt and the old formats could part: padding counted in bytes,
// never cut, 16-bit values at their ends, bytes of numbers and top-bit bytes.
TEST(Messages, FmtPrintsTheBytesTheOldFormatsPrinted) {
  const std::string accented = "\xc3\xa9t\xc3\xa9.DOC";
  const std::string wide = "\xe4\xb8\xad\xe6\x96\x87.DOC";
  const std::string long_name(40, 'n');
  const std::int16_t lowest = INT16_MIN;
  const std::int16_t highest = INT16_MAX;
  const std::int16_t wrapped = static_cast<std::int16_t>(highest + 1);
  const unsigned char listed_figure = 'F' | 0x80;
  struct Case {
    std::string old_text;
    std::string new_text;
  };
  const Case cases[] = {
      {format_message("Pass %d, file %25s\r", 1, "CH1.DOC"),
       fmt::format("Pass {}, file {:>25}\r", 1, ByteText("CH1.DOC"))},
      {format_message("Pass %d, file %25s\r", 2, accented),
       fmt::format("Pass {}, file {:>25}\r", 2, ByteText(accented))},
      {format_message("Pass %d, file %25s\r", 2, wide),
       fmt::format("Pass {}, file {:>25}\r", 2, ByteText(wide))},
      {format_message("Pass %d, file %25s\r", 1, long_name),
       fmt::format("Pass {}, file {:>25}\r", 1, ByteText(long_name))},
      {format_message("Pass %d, file %25s\r", 1, ""),
       fmt::format("Pass {}, file {:>25}\r", 1, ByteText(""))},
      {format_message("%-15s  %c  %d-%d  ", "FIG-1", listed_figure & ~0x80, lowest, highest),
       fmt::format("{:<15}  {:c}  {}-{}  ", ByteText("FIG-1"), listed_figure & ~0x80, lowest,
                   highest)},
      {format_message("%-15s  %c  %d-%d  ", "\xe9t\xe9\xe9t\xe9", 'T', wrapped, 0),
       fmt::format("{:<15}  {:c}  {}-{}  ", ByteText("\xe9t\xe9\xe9t\xe9"), 'T', wrapped, 0)},
      {format_message("%-15s  %c  %d-%d  ", accented, 'P', -1, 1),
       fmt::format("{:<15}  {:c}  {}-{}  ", ByteText(accented), 'P', -1, 1)},
      {format_message("%-15s|", long_name), fmt::format("{:<15}|", ByteText(long_name))},
      {format_message("Invalid attribute code %c\n", static_cast<unsigned char>(0xE9)),
       fmt::format("Invalid attribute code {:c}\n", static_cast<unsigned char>(0xE9))},
      {format_message("Invalid attribute code %c\n", '\0'),
       fmt::format("Invalid attribute code {:c}\n", '\0')},
      {format_message("hint: '%s': /%c is no option", "x/\xe9", '\xe9'),
       fmt::format("hint: '{}': /{:c} is no option", ByteText("x/\xe9"), '\xe9')},
      {format_message("%c%c", 'x', 0x141), fmt::format("{:c}{:c}", 'x', 0x141)},
      {format_message("Room for %d symbol table entries", 250000),
       fmt::format("Room for {} symbol table entries", 250000)},
      {format_message("Level number %d too large", highest),
       fmt::format("Level number {} too large", highest)},
      {format_message("holds more than %d MiB", 2147483647),
       fmt::format("holds more than {} MiB", 2147483647)},
      {std::string(decimal_text(lowest)), number(lowest)},
      {std::string(decimal_text(wrapped)), number(wrapped)},
      {std::string(decimal_text(-2147483647 - 1)), number(-2147483647 - 1)},
      {std::string(decimal_text(0)), number(0)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.new_text, c.old_text);
}

}  // namespace
}  // namespace kelvidor
