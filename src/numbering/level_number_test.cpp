/*
 * Checks the number texts in each style, the messages that go with them, and the two tables behind
 * them. The fixture tests go through format_level_number with a capturing console, so they can
 * compare both the text returned and what was printed. The table test stands apart: it works out
 * each entry again by its own arithmetic instead of comparing it with a second list.
 */
#include "numbering/level_number.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvidor {
namespace {

class FormatLevelNumber : public ::testing::Test {
 protected:
  // Copied into a string, because the LevelText returned is a temporary that ends with this
  // statement.
  std::string format(std::int16_t value, NumberStyle style) {
    return std::string(format_level_number(value, style, console_).view());
  }

  // GoogleTest makes a new fixture object for each test, so no test sees the messages of another.
  Console console_ = Console::capturing();
};

TEST_F(FormatLevelNumber, GivesTheTextOfEachStyle) {
  struct Case {
    std::int16_t value;
    const char* texts[5];  // Decimal, UpperRoman, LowerRoman, UpperAlpha, LowerAlpha
  };
  const Case cases[] = {
      {0, {"0", "0", "0", "0", "0"}},
      {1, {"1", "I", "i", "A", "a"}},
      {4, {"4", "IV", "iv", "D", "d"}},
      {26, {"26", "XXVI", "xxvi", "Z", "z"}},
      {27, {"27", "XXVII", "xxvii", "AA", "aa"}},
      {49, {"49", "XLIX", "xlix", "AW", "aw"}},
      {52, {"52", "LII", "lii", "AZ", "az"}},
      {53, {"53", "LIII", "liii", "BA", "ba"}},
      {79, {"79", "LXXIX", "lxxix", "CA", "ca"}},
      {88, {"88", "LXXXVIII", "lxxxviii", "CJ", "cj"}},
      {99, {"99", "XCIX", "xcix", "CU", "cu"}},
  };
  for (const Case& c : cases) {
    // The loop value is cast straight to NumberStyle, so the order of `texts` has to follow the
    // enum's values 0 to 4.
    for (std::int8_t style = 0; style < 5; ++style) {
      EXPECT_EQ(format(c.value, static_cast<NumberStyle>(style)), c.texts[style])
          << c.value << " style " << int(style);
    }
  }
  // The largest value above is 99, the last one with a table text, so nothing may have been
  // reported.
  EXPECT_EQ(console_.captured(), "");
}

TEST_F(FormatLevelNumber, SignedDecimalForNegativeAndExtremeValues) {
  EXPECT_EQ(format(-5, NumberStyle::Decimal), "-5");
  EXPECT_EQ(format(32767, NumberStyle::Decimal), "32767");
  // The lowest 16-bit value is also the longest decimal text, six characters with its sign.
  EXPECT_EQ(format(-32768, NumberStyle::Decimal), "-32768");
  // Values without a table text and style bytes without a meaning: decimal, silently.
  EXPECT_EQ(format(-5, NumberStyle::UpperRoman), "-5");
  EXPECT_EQ(format(-32768, NumberStyle::LowerAlpha), "-32768");
  EXPECT_EQ(format(12, static_cast<NumberStyle>(5)), "12");
  EXPECT_EQ(format(12, static_cast<NumberStyle>(-1)), "12");
  EXPECT_EQ(console_.captured(), "");
}

TEST_F(FormatLevelNumber, ValuesAbove99ReportAndGiveDecimal) {
  EXPECT_EQ(format(100, NumberStyle::UpperRoman), "100");
  EXPECT_EQ(format(100, NumberStyle::LowerRoman), "100");
  EXPECT_EQ(format(100, NumberStyle::UpperAlpha), "100");
  EXPECT_EQ(format(32767, NumberStyle::LowerAlpha), "32767");
  EXPECT_EQ(format(100, NumberStyle::Decimal), "100");
  // Four messages for five calls: decimal has no limit, so its 100 adds none.
  EXPECT_EQ(console_.captured(),
            "\nLevel number 100 too large for conversion to roman numerals\n"
            "\nLevel number 100 too large for conversion to roman numerals\n"
            "\nLevel number 100 too large for conversion to alpha\n"
            "\nLevel number 32767 too large for conversion to alpha\n");
}

// A heading's number is made of one result per level: each keeps its own text, and the
// longest texts of each kind fit whole.
TEST_F(FormatLevelNumber, EachResultKeepsItsOwnText) {
  const LevelText roman = format_level_number(88, NumberStyle::LowerRoman, console_);
  const LevelText alpha = format_level_number(27, NumberStyle::UpperAlpha, console_);
  const LevelText decimal = format_level_number(-32768, NumberStyle::Decimal, console_);
  const LevelText shorter = format_level_number(4, NumberStyle::LowerRoman, console_);
  EXPECT_EQ(roman.view(), "lxxxviii");
  EXPECT_EQ(alpha.view(), "AA");
  EXPECT_EQ(decimal.view(), "-32768");
  EXPECT_EQ(shorter.view(), "iv");
}

// Reads a numeral by adding its letters, a letter before a larger one counting as negative: "XIV"
// is 10 - 1 + 5 = 14.
int roman_value(const char* text) {
  auto digit = [](char c) {
    switch (c) {
      case 'I':
        return 1;
      case 'V':
        return 5;
      case 'X':
        return 10;
      case 'L':
        return 50;
      case 'C':
        return 100;
      default:
        // Large enough that a single stray character throws the sum far outside 1 to 99.
        return -1000;
    }
  };
  int value = 0;
  for (std::size_t i = 0; text[i] != '\0'; ++i) {
    const int here = digit(text[i]);
    value += (text[i + 1] != '\0' && digit(text[i + 1]) > here) ? -here : here;
  }
  return value;
}

TEST(LevelNumberTables, EveryTextNamesItsIndex) {
  EXPECT_STREQ(kRomanTable[0], "0");
  EXPECT_STREQ(kAlphaTable[0], "0");
  std::size_t longest = 0;
  for (int n = 1; n < 100; ++n) {
    EXPECT_EQ(roman_value(kRomanTable[n]), n) << kRomanTable[n];
    // Canonical numerals never repeat a letter four times.
    for (const char* four : {"IIII", "XXXX", "VV", "LL"}) {
      // The sum alone would let these pass: "VIIII" adds up to 9 just as "IX" does.
      EXPECT_EQ(std::string(kRomanTable[n]).find(four), std::string::npos) << kRomanTable[n];
    }
    longest = std::max(longest, std::string(kRomanTable[n]).size());
    std::string alpha;
    // The first letter counts the full rounds of 26 before n: for 53, 52 / 26 - 1 = 1 gives "B",
    // and 52 % 26 = 0 then gives "A".
    if (n > 26) alpha += static_cast<char>('A' + (n - 1) / 26 - 1);
    alpha += static_cast<char>('A' + (n - 1) % 26);
    EXPECT_EQ(kAlphaTable[n], alpha) << n;
  }
  // Reached by 88, "LXXXVIII"; the room in LevelText and HeadingNumberText is reckoned from this
  // length.
  EXPECT_EQ(longest, 8u);
}

}  // namespace
}  // namespace kelvidor
