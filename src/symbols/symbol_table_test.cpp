#include "symbols/symbol_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/compare_strings.hpp"
#include "base/fatal_error.hpp"

namespace kelvidor {
namespace {

class SymbolTableTest : public ::testing::Test {
 protected:
  std::vector<std::string> names_in_order(const SymbolTable& table) {
    std::vector<std::string> names;
    table.for_each([&](const SymbolNode& node) { names.emplace_back(node.name); });
    return names;
  }

  // Defines a heading's name where numbering_ stands, found in file_name_.
  void define(SymbolTable& table, const char* name, SymbolKind kind = SymbolKind::Heading,
              bool chapter_pages = false) {
    table.define_symbol(name, kind, numbering_, chapter_pages, {file_name_, console_});
  }

  Console console_ = Console::capturing();
  Numbering numbering_;
  std::string file_name_ = "CHAP1.DOC";
};

TEST_F(SymbolTableTest, InitReportsTheRoomAndTakesThePool) {
  const SymbolTable table = init_symbol_table(console_, 3);
  EXPECT_EQ(console_.captured(), "Room for 3 symbol table entries\n\n");
  EXPECT_EQ(table.capacity(), 3u);
  EXPECT_EQ(table.size(), 0u);

  Console other = Console::capturing();
  EXPECT_EQ(init_symbol_table(other).capacity(), kSymbolPoolCapacity);
  EXPECT_EQ(other.captured(), "Room for 250000 symbol table entries\n\n");
}

TEST_F(SymbolTableTest, APoolBeyondTheIndexRangeCannotBeHad) {
  try {
    SymbolTable table(SIZE_MAX / 2);
    FAIL() << "no error";
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "\nInsufficient memory for program execution\n");
  }
}

TEST_F(SymbolTableTest, WalksInCompareStringsOrder) {
  SymbolTable table(11);
  for (const char* name : {"AB", "A_", "A1", "B0", "A-1", "AZ", "A", "_", "0", "-", "A\xE9"}) {
    define(table, name);
  }
  // Bytes are signed: 0xE9 sorts before every other byte, the end of a name included.
  EXPECT_EQ(names_in_order(table), (std::vector<std::string>{"-", "0", "A\xE9", "A", "A-1", "A1",
                                                             "AB", "AZ", "A_", "B0", "_"}));
  EXPECT_EQ(console_.captured(), "");
  EXPECT_EQ(table.find_symbol("A-"), nullptr);
  EXPECT_EQ(table.find_symbol("A1B"), nullptr);
  ASSERT_NE(table.find_symbol("A-1"), nullptr);
  EXPECT_STREQ(table.find_symbol("A-1")->name, "A-1");
}

TEST_F(SymbolTableTest, AnEmptyTableFindsNothingAndVisitsNothing) {
  const SymbolTable table(3);
  EXPECT_EQ(table.find_symbol("A"), nullptr);
  EXPECT_TRUE(names_in_order(table).empty());
}

// The name for i from a pattern: its '#' places take the base-36 digits of i.
std::string patterned_name(const std::string& pattern, int i) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name = pattern;
  for (auto place = name.rbegin(); place != name.rend(); ++place) {
    if (*place != '#') continue;
    *place = kDigits[i % 36];
    i /= 36;
  }
  return name;
}

// Book names share long prefixes and differ in one or a few places, anywhere in the
// name. The hash must spread every such family, whatever the seed and the order of
// definition, or lookups turn into walks along one crowded run of slots.
TEST_F(SymbolTableTest, LookupsStayShortForFamiliesOfSimilarNames) {
  const std::pair<const char*, int> families[] = {
      {"S#####", 3000},      // counted at the end of the first eight bytes
      {"CHAPTER-##", 1296},  // only the last two bytes differ
      {"ABCDEFG###", 3000},  // the differing bytes straddle the eighth
      {"####-TBL", 3000},    // counted at the front
  };
  for (const auto& [pattern, count] : families) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) names.push_back(patterned_name(pattern, i));
    std::vector<std::string> shuffled = names;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(12345));  // NOLINT(cert-msc32-c,cert-msc51-cpp)
    std::vector<std::string> descending(names.rbegin(), names.rend());

    for (const std::uint64_t seed : {1u, 2u, 3u}) {
      for (const auto* order : {&names, &descending, &shuffled}) {
        SCOPED_TRACE(testing::Message() << pattern << ", seed " << seed);
        SymbolTable table(names.size(), seed);
        for (const std::string& name : *order) define(table, name.c_str());
        ASSERT_EQ(table.size(), names.size());
        for (const std::string& name : names) {
          const SymbolNode* node = table.find_symbol(name.c_str());
          ASSERT_NE(node, nullptr) << name;
          EXPECT_EQ(node->name, name);
        }
        // A full table is half full: a good spread reads 1.5 slots per lookup.
        EXPECT_LT(table.mean_probes(), 2.0);
        // Digits sort before letters both ways, so the pattern order is the order.
        EXPECT_EQ(names_in_order(table), names);
        // The index has moved out of its first slots by now; the first definition
        // is still the one kept.
        define(table, order->front().c_str());
        EXPECT_EQ(table.size(), names.size());
      }
    }
  }
  EXPECT_EQ(std::count(console_.captured().begin(), console_.captured().end(), '\n'), 4 * 3 * 3 * 2);
  EXPECT_NE(console_.captured().find("\nSymbol 0000-TBL in file CHAP1.DOC was previously defined\n"),
            std::string::npos);
}

TEST_F(SymbolTableTest, NamesAreCutToTenCharacters) {
  SymbolTable table(3);
  define(table, "ABCDEFGHIJKL");
  define(table, "ABCDEFGHIJ");
  EXPECT_EQ(console_.captured(), "\nSymbol ABCDEFGHIJ in file CHAP1.DOC was previously defined\n");
  ASSERT_NE(table.find_symbol("ABCDEFGHIJ"), nullptr);
  EXPECT_STREQ(table.find_symbol("ABCDEFGHIJ")->name, "ABCDEFGHIJ");
  EXPECT_EQ(table.find_symbol("ABCDEFGHIJK"), nullptr);
  EXPECT_EQ(table.find_symbol("ABCDEFGHI"), nullptr);
  EXPECT_EQ(table.find_symbol(""), nullptr);
}

TEST_F(SymbolTableTest, ADuplicateIsReportedBeforeTheRoomAndKeepsTheFirstDefinition) {
  SymbolTable table(2);
  numbering_.level_counters = {1};
  define(table, "INTRO");
  define(table, "BODY");
  numbering_.level_counters = {2};
  file_name_ = "CHAP2.DOC";
  define(table, "INTRO");
  define(table, "LATE");

  EXPECT_EQ(console_.captured(),
            "\nSymbol INTRO in file CHAP2.DOC was previously defined\n"
            "\nNo room for symbol LATE in file CHAP2.DOC\n");
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.find_symbol("INTRO")->numbers[0], 1);
  EXPECT_EQ(table.find_symbol("LATE"), nullptr);
  EXPECT_EQ(names_in_order(table), (std::vector<std::string>{"BODY", "INTRO"}));
}

TEST_F(SymbolTableTest, KindAndNumbersComeFromTheKindOfDefinition) {
  struct Case {
    const char* what;
    SymbolKind kind;
    unsigned char letter;
    std::vector<std::int16_t> numbers;  // all nine
  };
  // Counters 1, 0, 1: a level-3 heading straight under level 1. Figure numbers 3, 2:
  // within chapters; table numbers 7, 0: running.
  const Case cases[] = {
      {"heading", SymbolKind::Heading, 'P', {1, 0, 1, 0, 0, 0, 0, 0, 0}},
      {"figure", SymbolKind::Figure, 'F', {3, 2, 0, 0, 0, 0, 0, 0, 0}},
      {"table", SymbolKind::Table, 'T', {7, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SymbolTable table(1);
    numbering_.level_counters = {1, 0, 1};
    numbering_.figure_numbers = {3, 2};
    numbering_.table_numbers = {7, 0};
    define(table, "X", c.kind);
    const SymbolNode* node = table.find_symbol("X");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->kind, c.letter | kListingMark);  // every symbol is listed
    EXPECT_EQ(std::vector<std::int16_t>(node->numbers, node->numbers + 9), c.numbers);
  }
}

TEST_F(SymbolTableTest, AllNineCountersAreKept) {
  SymbolTable table(1);
  numbering_.level_counters = {9, 8, 7, 6, 5, 4, 3, 2, -1};
  define(table, "DEEP");
  const SymbolNode* node = table.find_symbol("DEEP");
  EXPECT_EQ(std::vector<std::int16_t>(node->numbers, node->numbers + 9),
            (std::vector<std::int16_t>{9, 8, 7, 6, 5, 4, 3, 2, -1}));
}

TEST_F(SymbolTableTest, PageFieldsFollowChapterPageNumbering) {
  struct Case {
    bool chapter_pages;
    std::int16_t chapter;
    std::int16_t page_major;
    std::int16_t page_minor;
  };
  // Page 12; chapter 0 before the first chapter.
  const Case cases[] = {{true, 3, 3, 12}, {true, 0, 0, 12}, {false, 3, 12, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "chapter pages " << c.chapter_pages << " chapter "
                                    << c.chapter);
    SymbolTable table(1);
    numbering_.level_counters = {c.chapter, 4};
    numbering_.page_number = 12;
    define(table, "HERE", SymbolKind::Heading, c.chapter_pages);
    const SymbolNode* node = table.find_symbol("HERE");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->page_major, c.page_major);
    EXPECT_EQ(node->page_minor, c.page_minor);
  }
}

}  // namespace
}  // namespace kelvidor
