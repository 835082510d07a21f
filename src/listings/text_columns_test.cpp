/*
 * Pins down how text is measured and cut for the listings, using tables of byte sequences with
 * their expected results. Measuring and fitting both walk the text character by character, so the
 * tables mix valid characters of zero, one and two columns with malformed sequences. Cutting an
 * incomplete character off the end is tested separately, because it must tell a sequence that was
 * cut from one that was never valid.
 */
#include "listings/text_columns.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvidor {
namespace {

struct ColumnsCase {
  const char* name;
  std::string text;
  // Expected under TextColumns::Utf8 only; the count under Bytes is taken from the size of the
  // text.
  int columns;
};

// One line of each kind of character and of each way a sequence can be invalid.
const ColumnsCase kColumnsCases[] = {
    {"ASCII, controls included", "a\t\x7f", 3},
    {"Cyrillic letters", "\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0", 5},
    {"e and a combining acute accent (Mn)", "e\xcc\x81", 1},
    {"an enclosing circle (Me)", "1\xe2\x83\x9d", 1},
    {"zero width joiner between two letters (Cf)", "a\xe2\x80\x8d" "b", 2},
    {"soft hyphen (Cf), which the character data gives a column", "a\xc2\xad" "b", 2},
    {"C1 control U+0085", "\xc2\x85", 1},
    {"CJK ideographs (W)", "\xe6\x97\xa5\xe6\x9c\xac", 4},
    {"hiragana (W)", "\xe3\x81\xae", 2},
    {"fullwidth A (F)", "\xef\xbc\xa1", 2},
    {"ideographic space (F)", "\xe3\x80\x80", 2},
    {"emoji (W, four bytes)", "\xf0\x9f\x98\x80", 2},
    {"wide ideographic tone mark (W, but Mn)", "\xe3\x80\xaa", 0},
    {"ambiguous width counts one column", "\xc2\xa1", 1},
    {"unassigned code point in an ideograph block", "\xf0\xaf\xbf\xbd", 2},
    {"unassigned code point elsewhere", "\xcd\xb8", 1},
    {"a lone continuation byte", "\x80", 1},
    {"overlong form of NUL", "\xc0\x80", 2},
    {"overlong three-byte form", "\xe0\x80\xaf", 3},
    {"surrogate", "\xed\xa0\x80", 3},
    {"past U+10FFFF", "\xf4\x90\x80\x80", 4},
    {"a sequence cut short by a letter", "\xe6\x97" "a", 3},
    {"a sequence cut short by the end", "\xe6\x97", 2},
    {"bytes that start no sequence", "\xf5\xfe\xff", 3},
};

// An invalid sequence costs one column per byte because the walk advances a single byte after a
// failed decode. The surrogate ED A0 80 fails at ED, then at A0 and at 80, which makes 3.
TEST(TextColumns, CountsDisplayColumnsOfUtf8AndABytePerInvalidByte) {
  for (const ColumnsCase& c : kColumnsCases) {
    EXPECT_EQ(text_columns(c.text, TextColumns::Utf8), c.columns) << c.name;
    EXPECT_EQ(text_columns(c.text, TextColumns::Bytes), static_cast<int>(c.text.size()))
        << c.name;
  }
}

struct FitCase {
  const char* name;
  std::string text;
  // The room is the input; the two fields after it are the expected result.
  int room;
  std::size_t bytes;
  int columns;
};

// Two ideographs in a room of 3: the first takes 2 columns, the second would make 4, so the fit
// ends at 3 bytes and 2 columns. With e, a combining accent and x in a room of 1, the accent adds
// 0 and is kept, while x would make 2.
const FitCase kFitCases[] = {
    {"all of it fits", "\xd0\x93\xd0\xbb", 5, 4, 2},
    {"a cut between Cyrillic letters", "\xd0\x93\xd0\xbb\xd0\xb0", 2, 4, 2},
    {"a wide character that would straddle the end is left out",
     "\xe6\x97\xa5\xe6\x9c\xac", 3, 3, 2},
    {"a combining mark stays with its letter", "e\xcc\x81x", 1, 3, 1},
    {"a mark after the last letter that fits is kept", "ab\xcc\x81" "c", 2, 4, 2},
    {"an invalid byte is cut like a letter", "\xe6\x97" "a", 1, 1, 1},
    {"no room", "abc", 0, 0, 0},
    {"a room below zero", "abc", -4, 0, 0},
};

TEST(TextColumns, FitsWholeCharactersIntoARoom) {
  for (const FitCase& c : kFitCases) {
    const ColumnFit fit = fit_columns(c.text, c.room, TextColumns::Utf8);
    EXPECT_EQ(fit.bytes, c.bytes) << c.name;
    EXPECT_EQ(fit.columns, c.columns) << c.name;
  }
  // Counted in bytes, a room takes as many bytes as it has columns.
  const ColumnFit bytes = fit_columns("\xe6\x97\xa5\xe6\x9c\xac", 4, TextColumns::Bytes);
  // Four bytes are the first ideograph and the lead byte of the second: counting in bytes may
  // split a character.
  EXPECT_EQ(bytes.bytes, 4U);
  EXPECT_EQ(bytes.columns, 4);
  // The negative room is raised to 0 before it becomes an unsigned size; converted as it is, it
  // would turn into a huge length.
  EXPECT_EQ(fit_columns("abc", -4, TextColumns::Bytes).bytes, 0U);
}

// For E6 97 at the end, the search steps back over 97 to E6, which needs three bytes and has two,
// so both go. E0 80 stays, because after E0 the second byte must be at least A0 and no cut could
// have left this pair.
TEST(TextColumns, DropsOnlyACharacterThatACutLeftIncomplete) {
  const struct {
    std::string text;
    std::string kept;
  } cases[] = {
      {"ab\xe6\x97", "ab"},
      {"ab\xe6", "ab"},
      {"ab\xc3", "ab"},
      {"ab\xf0\x9f\x98", "ab"},
      {"ab\xe6\x97\xa5", "ab\xe6\x97\xa5"},
      {"ab\xc3\xa9", "ab\xc3\xa9"},
      // Not the start of any character: the bytes are the text's own.
      {"ab\xe0\x80", "ab\xe0\x80"},
      {"ab\xed\xa0", "ab\xed\xa0"},
      {"ab\x80", "ab\x80"},
      {"ab\xf5\x80", "ab\xf5\x80"},
      {"ab\xc3\xa9\x80", "ab\xc3\xa9\x80"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(without_cut_character(c.text), c.kept) << c.text;
}

// The guide to running kelvidor names the Unicode version of the character data.
TEST(TextColumns, FollowsTheUnicodeVersionTheGuideNames) {
  // Linking a utf8proc with other Unicode data fails here, a reminder that column counts may have
  // moved as well.
  EXPECT_STREQ(unicode_version(), "15.0.0");
}

}  // namespace
}  // namespace kelvidor
