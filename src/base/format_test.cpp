/*
 * Checks format_text in two ways: against the C library's printf for the same format and values,
 * and against literal texts where the result is plain to see. Formats that don't fit their values
 * must throw std::logic_error. The last group hands Message constants to format_message, which
 * picks the overload built on fmt, so those cases don't pass through format_text at all.
 */
#include "base/format.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "base/messages.hpp"

namespace kelvidor {
namespace {

// What the C library's printf makes of the same format and values.
template <class... Values>
std::string printf_text(const char* format, Values... values) {
  // snprintf returns the length of the whole text even when it cuts it, so a text compared here
  // must stay below 256 bytes for that length to lie inside the buffer.
  char text[256];
  const int length = std::snprintf(text, sizeof text, format, values...);
  return std::string(text, static_cast<std::size_t>(length));
}

TEST(FormatText, AgreesWithPrintfOnEveryConversionTheTextsUse) {
  const std::string long_name(40, 'n');
  EXPECT_EQ(format_message("Pass %d, file %25s\r", 1, "CH1.DOC"),
            printf_text("Pass %d, file %25s\r", 1, "CH1.DOC"));
  // Forty characters exceed the width of 25: the name comes out whole with no padding, since a
  // width never cuts. The printf side needs c_str() because a std::string can't pass through C
  // varargs.
  EXPECT_EQ(format_message("Pass %d, file %25s\r", 2, long_name),
            printf_text("Pass %d, file %25s\r", 2, long_name.c_str()));
  // "FIG-1" has 5 characters, so the "-" puts 10 blanks after it, where %25s puts them in front.
  EXPECT_EQ(format_message("%-15s  %c  %d-%d  ", "FIG-1", 'F', -4, 32767),
            printf_text("%-15s  %c  %d-%d  ", "FIG-1", 'F', -4, 32767));
  EXPECT_EQ(format_message("%-15s|", long_name), printf_text("%-15s|", long_name.c_str()));
  // The lowest int is written as a subtraction because 2147483648 alone doesn't fit an int. Its 11
  // characters also overrun the width of 6.
  for (const int value : {0, 7, -1, 100, -32768, 2147483647, -2147483647 - 1}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(format_message("[%d] [%6d] [%-6d]", value, value, value),
              printf_text("[%d] [%6d] [%-6d]", value, value, value));
  }
  // %c takes the byte of a number or a character, top bit and all.
  EXPECT_EQ(format_message("Invalid attribute code %c\n", static_cast<unsigned char>(0xE9)),
            printf_text("Invalid attribute code %c\n", 0xE9));
  // 0x141 keeps only its low byte, 0x41, so both sides give "xA".
  EXPECT_EQ(format_message("%c%c", 'x', 0x141), printf_text("%c%c", 'x', 0x141));
  EXPECT_EQ(format_message("100%% of %s", ""), "100% of ");
  EXPECT_EQ(format_message("no conversions\n"), "no conversions\n");
  // The value left over, "two", is ignored, as printf does.
  EXPECT_EQ(format_message("%s only\n", "one", "two"), "one only\n");
}

TEST(FormatText, AFormatThatDoesNotFitItsValuesIsAProgramFault) {
  EXPECT_THROW(format_message("%s and %s", "one"), std::logic_error);
  EXPECT_THROW(format_message("%d", "text"), std::logic_error);
  EXPECT_THROW(format_message("%s", 5), std::logic_error);
  EXPECT_THROW(format_message("%x", 5), std::logic_error);
  // The format ends before a conversion letter, so this throws before the value 5 is looked at.
  EXPECT_THROW(format_message("ends in %", 5), std::logic_error);
}

TEST(FormatText, TheMessagesTakeTheirValues) {
  EXPECT_EQ(format_message(messages::kOutputWrittenTwice, "A.APN", "A.DOC", "A.TXT"),
            "\nOutput file A.APN would be written twice, as A.DOC and as A.TXT\n");
  EXPECT_EQ(format_message(messages::kTooLargeForRoman, 100),
            "\nLevel number 100 too large for conversion to roman numerals\n");
  EXPECT_EQ(format_message(messages::kInvalidAttributeCode, '!'), "Invalid attribute code !\n");
}

TEST(DecimalText, GivesTheSignedDecimalOfEveryInt) {
  EXPECT_EQ(decimal_text(0).view(), "0");
  EXPECT_EQ(decimal_text(-32768).view(), "-32768");
  // The longest result, 11 characters, which must fit the 12 bytes of DecimalText, since appending
  // beyond them would drop digits silently.
  EXPECT_EQ(decimal_text(-2147483647 - 1).view(), "-2147483648");
}

}  // namespace
}  // namespace kelvidor
