/*
 * Checks the exact bytes of caption entries and the paging of the two lists. A table of cases goes
 * through both the figure and the table function, with the settings of the list not under test
 * made different, so that a value taken from the wrong list shows in the output. A second test
 * interleaves captions of both kinds to show that each list keeps its own line count and heading.
 * The sinks hold the output in memory, and the contents list must stay untouched.
 */
#include "listings/caption_lists.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/console.hpp"
#include "support/config_builder.hpp"

namespace kelvidor {
namespace {

// Decimal levels, running numbers, CR LF line ends; each list with its own heading,
// heading attributes and page length.
struct CaptionFixture : ::testing::Test {
  Console console = Console::capturing();
  Numbering numbering;
  // The contents entries get attribute B as well, though no caption entry may show it: the
  // expected lines carry <B> or <U> in page headings only.
  ConfigBlock config = test_support::ConfigBuilder()
                           .no_attributes()
                           .attribute('B', "<B>", "</B>")
                           .attribute('U', "<U>", "</U>")
                           .codes(&ConfigBlock::figure_list_page_heading_attributes, "B")
                           .codes(&ConfigBlock::table_list_page_heading_attributes, "U")
                           .codes(&ConfigBlock::toc_entry_attributes, 1, "B")
                           .set(&ConfigBlock::figure_list_page_heading, "FIGURES")
                           .set(&ConfigBlock::table_list_page_heading, "TABLES")
                           .set(&ConfigBlock::figure_label, "Figure ")
                           .set(&ConfigBlock::table_label, "Table ")
                           .build();
  // Declared before the listings, which are built from them.
  StringSink toc, figures, tables;
  Listings listings{toc, figures, tables};
};

// One caption and the line expected for it. The cases are filled in by position, so a new field or
// another order here changes what every row means.
struct CaptionCase {
  const char* name;
  std::string label;
  std::int16_t by_chapter;
  NumberStyle chapter_style;
  std::int16_t chapter;
  // Running numbers show the first value, {7, 0} as 7. Numbers within chapters show the second
  // after the chapter text, {3, 2} as 3-2.
  CaptionNumbers numbers;
  std::int16_t chapter_page_numbering;
  std::int16_t page;
  // The blank before the word belongs to the caption text and takes one of its columns, so " Flow"
  // counts as five.
  std::string capture;
  std::string expected;
};

// Leader dots stand in odd columns, counted from 1, so that they line up from entry to entry. The
// blanks before the first dot vary for that reason: after " Flow" it stands in column 21 with the
// label "Figure ", and in column 15 with an empty label.
const CaptionCase kCaptionCases[] = {
    {"running number", "Figure ", 0, NumberStyle::Decimal, 3, {7, 0}, 0, 1, " Flow",
     "Figure 7      Flow  . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"within chapters", "Figure ", 1, NumberStyle::Decimal, 3, {3, 2}, 0, 1, " Flow",
     "Figure 3-2    Flow  . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"within chapters, chapter in upper roman", "Figure ", 1, NumberStyle::UpperRoman, 3, {3, 2}, 0, 1,
     " Flow", "Figure III-2  Flow  . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"number text cut to six characters", "Figure ", 1, NumberStyle::UpperRoman, 28, {28, 12}, 0, 1, " Flow",
     "Figure XXVIII Flow  . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"before the first chapter", "Figure ", 1, NumberStyle::Decimal, 0, {0, 1}, 0, 1, " Flow",
     "Figure 0-1    Flow  . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"by-chapter switch other than 1 gives running numbers", "Figure ", 2, NumberStyle::Decimal, 3, {5, 0},
     0, 1, " Flow", "Figure 5      Flow  . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"empty label", "", 0, NumberStyle::Decimal, 1, {7, 0}, 0, 1, " Flow",
     "7      Flow   . . . . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"25-character label leaves room for 24 characters", "ABCDEFGHIJKLMNOPQRSTUVWXY", 0,
     NumberStyle::Decimal, 1, {7, 0}, 0, 1, std::string(30, 'c'),
     "ABCDEFGHIJKLMNOPQRSTUVWXY7     cccccccccccccccccccccccc    1\r\n"},
    {"caption text cut so that the leader keeps two characters", "Figure ", 0, NumberStyle::Decimal, 1,
     {7, 0}, 0, 1, std::string(50, 'c'),
     "Figure 7     cccccccccccccccccccccccccccccccccccccccccc    1\r\n"},
    {"empty caption text", "Figure ", 0, NumberStyle::Decimal, 1, {7, 0}, 0, 1, "",
     "Figure 7        . . . . . . . . . . . . . . . . . . . . .  1\r\n"},
    {"chapter pages", "Figure ", 1, NumberStyle::UpperRoman, 3, {3, 2}, 1, 4, " Flow",
     "Figure III-2  Flow  . . . . . . . . . . . . . . . . . . .   III-4\r\n"},
};

// The same case through either list; the other list's settings are decoys.
std::string run_case(CaptionFixture& f, const CaptionCase& c, bool table) {
  // One fixture serves all cases, so everything a case depends on is set again here.
  f.config.level_styles[0].style = c.chapter_style;
  f.config.chapter_page_numbering = c.chapter_page_numbering;
  f.numbering.level_counters = {c.chapter};
  f.numbering.page_number = c.page;
  // With 91 and 92 in the other list's numbers, a mix-up of the two cannot pass as the expected
  // number.
  f.numbering.figure_numbers = table ? CaptionNumbers{91, 92} : c.numbers;
  f.numbering.table_numbers = table ? c.numbers : CaptionNumbers{91, 92};
  f.config.figures_by_chapter = table ? static_cast<std::int16_t>(1 - c.by_chapter) : c.by_chapter;
  f.config.tables_by_chapter = table ? c.by_chapter : static_cast<std::int16_t>(1 - c.by_chapter);
  f.config.figure_label = table ? "Decoy" : c.label;
  f.config.table_label = table ? c.label : "Decoy";
  // Below the page length, so that no heading comes before the entry; the one entry then makes it
  // 11.
  f.listings.figure_list_lines = 10;
  f.listings.table_list_lines = 10;
  // Left from the case before, these bytes would be returned along with the new entry.
  f.figures.bytes.clear();
  f.tables.bytes.clear();
  if (table) {
    write_table_entry(f.numbering, c.capture, f.config, f.console, f.listings);
    EXPECT_EQ(f.figures.bytes, "");
    EXPECT_EQ(f.listings.table_list_lines, 11);
    return f.tables.bytes;
  }
  write_figure_entry(f.numbering, c.capture, f.config, f.console, f.listings);
  EXPECT_EQ(f.tables.bytes, "");
  EXPECT_EQ(f.listings.figure_list_lines, 11);
  return f.figures.bytes;
}

// The expected line is the same for both lists, since the label comes from the case and not from
// the kind of caption.
TEST_F(CaptionFixture, EntryLines) {
  for (const CaptionCase& c : kCaptionCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_case(*this, c, false), c.expected) << "list of figures";
    EXPECT_EQ(run_case(*this, c, true), c.expected) << "list of tables";
  }
  EXPECT_EQ(toc.bytes, "");
}

TEST_F(CaptionFixture, ListsArePagedIndependently) {
  // Short for the figures alone: applied to the tables too, this limit would put a heading between
  // their two entries.
  config.figure_list_lines_per_page = 3;
  config.line_end = "\n";
  const auto caption = [&](bool table, std::int16_t number, const char* text) {
    (table ? numbering.table_numbers : numbering.figure_numbers) = {number, 0};
    if (table) {
      write_table_entry(numbering, text, config, console, listings);
    } else {
      write_figure_entry(numbering, text, config, console, listings);
    }
  };
  // Figures and tables alternate, so a line counter shared by both would show up as a misplaced
  // page break.
  caption(false, 1, " One");
  caption(true, 1, " Alpha");
  caption(false, 2, " Two");
  caption(true, 2, " Beta");
  EXPECT_EQ(figures.bytes,
            "\f<B>FIGURES</B>\n\n"
            "Figure 1      One   . . . . . . . . . . . . . . . . . . .  1\n"
            "\f<B>FIGURES</B>\n\n"
            "Figure 2      Two   . . . . . . . . . . . . . . . . . . .  1\n");
  // The first caption of a list opens a page without any call to prepare it, as the counters of a
  // new Listings already stand at the page length or beyond.
  EXPECT_EQ(tables.bytes,
            "\f<U>TABLES</U>\n\n"
            "Table 1      Alpha  . . . . . . . . . . . . . . . . . . .  1\n"
            "Table 2      Beta   . . . . . . . . . . . . . . . . . . .  1\n");
  // A heading leaves the count at 2 and an entry adds 1. The figures reach their limit of 3 with
  // each entry, so the second opens a new page and ends at 3 again; the tables hold both entries
  // on one page, 2 + 2 = 4.
  EXPECT_EQ(listings.figure_list_lines, 3);
  EXPECT_EQ(listings.table_list_lines, 4);
  // Still the value it began with, as captions do not count as lines of the contents.
  EXPECT_EQ(listings.toc_lines, 99);
}

}  // namespace
}  // namespace kelvidor
