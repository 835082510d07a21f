#include "utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvidor::check {
namespace {

bool in_character(const std::string& text, std::size_t at) {
  return in_utf8_character({reinterpret_cast<const unsigned char*>(text.data()), text.size()}, at);
}

TEST(InUtf8Character, EveryByteOfWellFormedCharacters) {
  // Ю (2 bytes), € (3), 😀 (4), between ASCII letters.
  const std::string text =
      "a\xD0\xAE"
      "b\xE2\x82\xAC"
      "c\xF0\x9F\x98\x80"
      "d";
  for (std::size_t at = 0; at < text.size(); ++at) {
    SCOPED_TRACE(at);
    const bool ascii = static_cast<unsigned char>(text[at]) < 0x80;
    EXPECT_EQ(in_character(text, at), !ascii);
  }
}

TEST(InUtf8Character, NotInTextOfAnEightBitCodePage) {
  EXPECT_FALSE(in_character("caf\xE9.", 3));          // Latin-1 é alone
  EXPECT_FALSE(in_character("\xAE.", 0));             // a continuation byte alone
  EXPECT_FALSE(in_character("\xC0\xAE", 1));          // overlong "."
  EXPECT_FALSE(in_character("\xE0\x80\xAE", 2));      // overlong, three bytes
  EXPECT_FALSE(in_character("\xED\xA0\x80", 1));      // a surrogate
  EXPECT_FALSE(in_character("\xF4\x90\x80\x80", 3));  // above U+10FFFF
  EXPECT_FALSE(in_character("\xE2\x82", 1));          // cut short by the end
  EXPECT_FALSE(in_character("\xD0\xAE\xAE", 2));      // one continuation too many
}

}  // namespace
}  // namespace kelvidor::check
