/*
 * Compares whole table-of-contents lines, byte for byte, with the expected text. Each entry goes
 * through write_toc_entry into a string sink, so number, indent or padding, heading text, leader,
 * page field and attributes are checked together. The indents and the line counter live in the
 * listings object and carry over from one entry to the next; some tests rely on this and others
 * reset it. Separate tests cover indents, the depth limit and page breaks.
 */
#include "listings/toc.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/console.hpp"
#include "support/config_builder.hpp"

namespace kelvidor {
namespace {

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// Entry 0 is paired with code B and other entries with U, so the order of the tags in the output
// shows the order of the entries.
AttributeSet attribute_set(std::vector<std::int8_t> entries) {
  AttributeSet set;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    set.entries[i] = entries[i];
    set.codes[i] = entries[i] == 0 ? 'B' : 'U';
  }
  return set;
}

// Decimal levels with full stops, indented layout with full numbers, no attributes,
// CR LF line ends, and a page counter in the middle of a long page.
struct TocFixture : ::testing::Test {
  // A new Listings starts at 99, which makes the first entry open a page under usual page lengths.
  // Starting at 10 leaves the entry line alone in the output.
  TocFixture() { listings.toc_lines = 10; }

  // Only the sink is cleared, so the result holds this entry alone, while the indents and the line
  // count from earlier calls still apply.
  std::string entry(Counters counters, const std::string& capture) {
    numbering.level_counters = counters;
    toc.bytes.clear();
    write_toc_entry(numbering, capture, config, console, listings);
    return toc.bytes;
  }

  Console console = Console::capturing();
  Numbering numbering;
  ConfigBlock config = test_support::ConfigBuilder()
                           .no_attributes()
                           .attribute('B', "<B>", "</B>")
                           .attribute('U', "<U>", "</U>")
                           .set(&ConfigBlock::toc_depth, 9)
                           .set(&ConfigBlock::toc_page_heading, "CONTENTS")
                           .build();
  // The listings object keeps references to these sinks, so they are declared before it and
  // outlive it.
  StringSink toc, figures, tables;
  Listings listings{toc, figures, tables};
};

struct TocCase {
  const char* name;
  // A plain function pointer takes the named functions below as well as lambdas, but only lambdas
  // without captures.
  void (*setup)(ConfigBlock&, Numbering&);
  Counters counters;
  // A std::string rather than a C string, so that a case can carry a NUL inside the captured text.
  std::string capture;
  std::string expected;
};

// Changes nothing, because the fixture's configuration already has the indented layout.
void indented(ConfigBlock&, Numbering&) {}
void aligned(ConfigBlock& config, Numbering&) { config.toc_indent = 0; }

// In the first case the number takes 2 columns, so e is 3; the text takes 6 and the leader gets 58
// - 3 - 6 = 49. That is odd, so the leader starts at the second character of kLeaderText. Number,
// text and leader together fill 57 columns before the page field.
const TocCase kTocCases[] = {
    {"worked example, level 1", indented, {1}, " Title",
     "1. Title  . . . . . . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"full number on", aligned, {2, 3}, " Intro",
     "2.3.     Intro  . . . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"full number off",
     [](ConfigBlock& config, Numbering&) {
       config.toc_indent = 0;
       config.toc_full_number = 0;
     },
     {2, 3}, " Intro", "3.       Intro  . . . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"number text longer than the text column keeps one blank",
     [](ConfigBlock& config, Numbering&) {
       config.toc_indent = 0;
       // The number takes 6 columns, so the padding of 4 - 6 is raised to 1 and the text starts
       // after column 7.
       config.toc_text_column = 4;
     },
     {1, 1, 1}, "Deep", "1.1.1. Deep   . . . . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"number text exactly as long as the text column keeps one blank",
     [](ConfigBlock& config, Numbering&) {
       config.toc_indent = 0;
       // Here the padding comes to 0 and is raised to 1 as well, which gives the same line as a
       // text column of 4.
       config.toc_text_column = 6;
     },
     {1, 1, 1}, "Deep", "1.1.1. Deep   . . . . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"heading text cut so that the leader keeps one character",
     [](ConfigBlock& config, Numbering&) {
       config.toc_indent = 0;
       // Text column 10 makes e 11, so 57 - 11 = 46 of the 60 letters fit and the leader gets 58 -
       // 11 - 46 = 1.
       config.toc_text_column = 10;
     },
     {1}, std::string(60, 'a'), "1." + blanks(8) + std::string(46, 'a') + " " + "  1\r\n"},
    {"heading text one short of the room gets a two-character leader",
     [](ConfigBlock& config, Numbering&) {
       config.toc_indent = 0;
       config.toc_text_column = 10;
     },
     {1}, std::string(45, 'a'), "1." + blanks(8) + std::string(45, 'a') + "  " + "  1\r\n"},
    {"empty heading text: the leader fills the line", aligned, {1}, "",
     "1.        . . . . . . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"a NUL byte ends the heading text", aligned, {2, 3}, std::string(" Intro\0xx", 9),
     "2.3.     Intro  . . . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"text column 56: heading text dropped, a single blank leader",
     [](ConfigBlock& config, Numbering&) {
       config.toc_indent = 0;
       // With e at 57 the text has a room of 0 and the leader a width of 1, which is a blank.
       config.toc_text_column = 56;
     },
     {1}, " Gone", "1." + blanks(54) + " " + "  1\r\n"},
    {"text column beyond 56: no heading text, no leader",
     [](ConfigBlock& config, Numbering&) {
       config.toc_indent = 0;
       // With e at 61 both the room and the leader width are negative, so the page field follows
       // the padding directly.
       config.toc_text_column = 60;
     },
     {1}, " Gone", "1." + blanks(58) + "  1\r\n"},
    {"text column 1: leader one short from the first character", indented, {}, "",
     "    . . . . . . . . . . . . . . . . . . . . . . . . . .   1\r\n"},
    {"text column 2: leader one short from the second character", indented, {1}, "",
     "1.  . . . . . . . . . . . . . . . . . . . . . . . . . .   1\r\n"},
    {"level 0 is a level-1 entry with a blank for its number",
     [](ConfigBlock& config, Numbering&) {
       // Depth 1 still admits the entry because its level is raised from 0 to 1. The different set
       // at index 1 would show up if the wrong level's attributes were used.
       config.toc_depth = 1;
       config.toc_entry_attributes[0] = attribute_set({0});
       config.toc_entry_attributes[1] = attribute_set({1});
     },
     {0, 2}, " Preface", "<B>  Preface   . . . . . . . . . . . . . . . . . . . . . . .  1</B>\r\n"},
    {"a skipped level gives a level-1 entry",
     [](ConfigBlock& config, Numbering&) { config.toc_depth = 1; }, {1, 0, 1}, " Title",
     "1. Title  . . . . . . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"attributes surround number to page field",
     [](ConfigBlock& config, Numbering&) {
       config.toc_entry_attributes[1] = attribute_set({0, 1});
     },
     {1, 1}, " Sub", "<B><U>1.1. Sub  . . . . . . . . . . . . . . . . . . . . . . . .  1</B></U>\r\n"},
    {"a level without separator",
     [](ConfigBlock& config, Numbering&) {
       config.toc_indent = 0;
       // Without a separator the texts of the two levels run together: 4 and 2. become 42.
       config.level_styles[0].separator = 0;
     },
     {4, 2}, " Intro", "42.      Intro  . . . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"chapter pages with level 1 in upper roman",
     [](ConfigBlock& config, Numbering& numbering) {
       config.toc_indent = 0;
       config.chapter_page_numbering = 1;
       config.level_styles[0].style = NumberStyle::UpperRoman;
       numbering.page_number = 4;
     },
     {3}, " Rome", "III.     Rome   . . . . . . . . . . . . . . . . . . . . .   III-4\r\n"},
    {"chapter text cut to six characters in the page field",
     [](ConfigBlock& config, Numbering& numbering) {
       config.toc_indent = 0;
       // XXXVIII has seven characters. The number at the start of the line keeps them all, while
       // the page field cuts them to XXXVII.
       config.toc_text_column = 10;
       config.chapter_page_numbering = 1;
       config.level_styles[0].style = NumberStyle::UpperRoman;
       numbering.page_number = 12;
     },
     {38}, " Rome", "XXXVIII.   Rome   . . . . . . . . . . . . . . . . . . . .XXXVII-12\r\n"},
    {"chapter-page numbering other than 1 is off",
     [](ConfigBlock& config, Numbering& numbering) {
       config.toc_indent = 0;
       config.chapter_page_numbering = 2;
       config.level_styles[0].style = NumberStyle::UpperRoman;
       numbering.page_number = 4;
     },
     {3}, " Rome", "III.     Rome   . . . . . . . . . . . . . . . . . . . . .  4\r\n"},
    {"line feed line ends",
     [](ConfigBlock& config, Numbering&) { config.line_end = "\n"; }, {1}, " Title",
     "1. Title  . . . . . . . . . . . . . . . . . . . . . . . .  1\n"},
};

// The line counter is not reset between cases and grows with each entry, so a table long enough to
// reach toc_lines_per_page would get a page heading in front of a case.
TEST_F(TocFixture, EntryLines) {
  for (const TocCase& c : kTocCases) {
    SCOPED_TRACE(c.name);
    ConfigBlock saved = config;
    c.setup(config, numbering);
    EXPECT_EQ(entry(c.counters, c.capture), c.expected);
    config = saved;
    numbering.page_number = 1;
    // A level-1 case leaves an indent behind that a later level-2 case, such as the one with
    // attributes, would otherwise pick up.
    listings.toc_level_indent = {};
  }
}

// The first entry stores e = 3 for level 1, and the level-2 entry starts with that many blanks.
TEST_F(TocFixture, WorkedExampleIndentsTheNextLevel) {
  EXPECT_EQ(entry({1}, " Title"), "1. Title  . . . . . . . . . . . . . . . . . . . . . . . .  1\r\n");
  EXPECT_EQ(entry({1, 1}, " Sub"), "   1.1. Sub   . . . . . . . . . . . . . . . . . . . . . .  1\r\n");
}

TEST_F(TocFixture, IndentComesFromTheLatestEntryOfTheLevelAbove) {
  entry({1}, " One");
  // No level-2 entry yet: level 3 starts at the margin.
  EXPECT_EQ(entry({1, 1, 1}, ""),
            "1.1.1.  . . . . . . . . . . . . . . . . . . . . . . . . .  1\r\n");
  // Indent 3 and a number of 4 columns end at column 7, so 8 is stored for level 2 and the next
  // level-3 entry starts there.
  entry({1, 2}, " Two");
  EXPECT_EQ(entry({1, 2, 1}, ""),
            "        1.2.1.  . . . . . . . . . . . . . . . . . . . . .  1\r\n");
  // A level-0 entry sets the indent of level 2 like a level-1 entry with a one-column number.
  entry({}, " Preface");
  EXPECT_EQ(listings.toc_level_indent[1], 2);
  // Slot 0 stays zero because an entry's level is at least 1 by the time its indent is stored.
  EXPECT_EQ(listings.toc_level_indent[0], 0);
}

// The stored indents grow as 3, 8, 15, 24, 35, 48. The last is longer than the 37 characters of
// kBlankText, so the blanks must be written in two runs.
TEST_F(TocFixture, DeepIndentsAreWrittenInFull) {
  for (int level = 1; level <= 6; ++level) {
    Counters counters{};
    for (int i = 0; i < level; ++i) counters[static_cast<std::size_t>(i)] = 1;
    entry(counters, " Text");
  }
  // Indent 48, text column 62: past column 56, so only the page field follows.
  EXPECT_EQ(entry({1, 1, 1, 1, 1, 1, 1}, " Text"), blanks(48) + "1.1.1.1.1.1.1." + "  1\r\n");
}

// An entry that is too deep must leave no trace: a page break done first would print a heading
// with nothing under it.
TEST_F(TocFixture, DepthIsTestedBeforeThePageBreak) {
  listings.toc_lines = 99;
  config.toc_depth = 2;
  EXPECT_EQ(entry({1, 1, 1}, " Deep"), "");
  EXPECT_EQ(listings.toc_lines, 99);
  config.toc_depth = 0;
  EXPECT_EQ(entry({1}, " Chapter"), "");
  // The entry without a number counts as level 1, so depth 0 drops it too.
  EXPECT_EQ(entry({}, " Preface"), "");
  EXPECT_EQ(listings.toc_lines, 99);
  EXPECT_EQ(listings.toc_level_indent, (std::array<std::int16_t, 10>{}));
}

TEST_F(TocFixture, PageHeadingInsideItsAttributes) {
  config.toc_page_heading_attributes = attribute_set({1, 0});
  StringSink out;
  std::int16_t counter = 57;
  start_listing_page(config, out, config.toc_page_heading_attributes, config.toc_page_heading,
                     counter);
  // The closing codes come in the same order as the opening ones, not mirrored.
  EXPECT_EQ(out.bytes, "\f<U><B>CONTENTS</U></B>\r\n\r\n");
  EXPECT_EQ(counter, 2);
}

struct PagingCase {
  std::int16_t lines_per_page;
  int entries;
  const char* pattern;  // H: page heading, E: entry line
};

// With 5 lines per page, the heading sets the counter to 2 and three entries bring it to 5, so the
// fourth opens a new page. With 101, two entries fit before the first heading, since the counter
// starts at 99. Limits of 2 or less give each entry its own heading.
TEST_F(TocFixture, Paging) {
  const PagingCase cases[] = {
      {60, 3, "HEEE"},  {5, 4, "HEEEHE"},  {4, 3, "HEEHE"},      {3, 3, "HEHEHE"},
      {2, 2, "HEHE"},   {0, 2, "HEHE"},    {-7, 2, "HEHE"},      {101, 4, "EEHEE"},
      {99, 2, "HEE"},   {100, 3, "EHEE"},
  };
  config.line_end = "\n";
  config.toc_page_heading_attributes = attribute_set({1});
  const std::string heading = "\f<U>CONTENTS</U>\n\n";
  const std::string line = "1. Title  . . . . . . . . . . . . . . . . . . . . . . . .  1\n";
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.lines_per_page);
    config.toc_lines_per_page = c.lines_per_page;
    // Each case begins with the counter value of a new Listings, whatever the case before it left.
    listings.toc_lines = 99;
    toc.bytes.clear();
    for (int i = 0; i < c.entries; ++i) {
      numbering.level_counters = {1};
      write_toc_entry(numbering, " Title", config, console, listings);
    }
    std::string expected;
    for (const char* p = c.pattern; *p != 0; ++p) expected += *p == 'H' ? heading : line;
    EXPECT_EQ(toc.bytes, expected);
  }
}

}  // namespace
}  // namespace kelvidor
