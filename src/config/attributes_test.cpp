/*
 * Checks attribute lookup, set resolution and the written sequences against one small table. That
 * table holds the awkward cases on purpose: a duplicate, a digit code, an empty on-sequence and an
 * entry behind the end marker. The writing test resolves each set first, so it covers the path
 * from letters to bytes.
 */
#include "config/attributes.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/fatal_error.hpp"
#include "support/config_builder.hpp"

namespace kelvidor {
namespace {

AttributeEntry entry(unsigned char code, std::string on, std::string off) {
  return AttributeEntry{code, std::move(on), std::move(off)};
}

AttributeSet codes(std::string_view letters) {
  return test_support::ConfigBuilder::set_of(letters);
}

// B and U, then a digit code, a duplicate B, an end marker and a letter after it.
ConfigBlock sample_config() {
  ConfigBlock config;
  config.attribute_table[0] = entry('B', "<b>", "</b>");
  config.attribute_table[1] = entry('U', "<u>", "</u>");
  config.attribute_table[2] = entry('1', "<1>", "</1>");
  config.attribute_table[3] = entry('B', "<B2>", "</B2>");
  config.attribute_table[4] = entry('E', "", "</e>");
  config.attribute_table[5] = entry(0, "", "");
  config.attribute_table[6] = entry('Z', "<z>", "</z>");
  return config;
}

TEST(FindAttribute, MatchesLettersExactlyWithinTheActiveTable) {
  const ConfigBlock config = sample_config();
  EXPECT_EQ(find_attribute(config, 'B'), 0);  // the first of two B entries
  EXPECT_EQ(find_attribute(config, 'U'), 1);
  EXPECT_EQ(find_attribute(config, 'E'), 4);
  EXPECT_EQ(find_attribute(config, 'b'), kNoAttribute);
  EXPECT_EQ(find_attribute(config, '1'), kNoAttribute);  // not a letter, though in the table
  EXPECT_EQ(find_attribute(config, 'Z'), kNoAttribute);  // after the 0 entry
  EXPECT_EQ(find_attribute(config, 0), kNoAttribute);
  // Sets the high bit of 'B', giving 0xC2; a lookup that masked the code to seven bits would
  // wrongly find entry 0.
  EXPECT_EQ(find_attribute(config, 'B' | 0x80), kNoAttribute);
}

TEST(FindAttribute, SearchesAllFifteenEntriesOfAFullTable) {
  ConfigBlock config;
  // Fills each slot, 'a' to 'o', leaving no 0 entry, so the search for 'p' has to stop at the
  // table's size.
  for (std::size_t i = 0; i < config.attribute_table.size(); ++i) {
    config.attribute_table[i] = entry(static_cast<unsigned char>('a' + i), "", "");
  }
  EXPECT_EQ(find_attribute(config, 'o'), 14);
  EXPECT_EQ(find_attribute(config, 'p'), kNoAttribute);
}

TEST(ResolveAttributeSet, FillsEntriesInOrderAndChecksASixthCode) {
  const ConfigBlock config = sample_config();
  struct Case {
    std::string codes;
    std::array<std::int8_t, 5> entries;
  };
  // In "UB", U is found in slot 1 and B in slot 0, giving {1, 0}; the other three stay at -1. The
  // order follows the codes, not the table.
  const Case cases[] = {
      {"", {-1, -1, -1, -1, -1}},
      {"UB", {1, 0, -1, -1, -1}},
      {"BB", {0, 0, -1, -1, -1}},
      {"BUEBUE", {0, 1, 4, 0, 1}},                    // the sixth letter is checked, not kept
      {std::string("B\0Z", 3), {0, -1, -1, -1, -1}},  // codes end at the first 0 byte
  };
  for (const Case& c : cases) {
    AttributeSet set = codes(c.codes);
    // Index 3 is a valid slot that no case expects, so an entry left uncleared shows up in the
    // comparison.
    set.entries = {3, 3, 3, 3, 3};
    resolve_attribute_set(config, set);
    EXPECT_EQ(set.entries, c.entries) << c.codes;
  }
}

TEST(ResolveAttributeSet, EndsTheRunOnACodeTheTableLacks) {
  const ConfigBlock config = sample_config();
  // The bad code is the last letter of each case, which lets the expected message use back(). "BZ"
  // fails because Z lies behind the end marker, and "BUBUBz" because the sixth code is looked up
  // although it would not be kept.
  for (const std::string letters : {"b", "1", "BZ", "BUBUBz", "B-"}) {
    AttributeSet set = codes(letters);
    try {
      resolve_attribute_set(config, set);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << letters << " resolved";
    } catch (const FatalError& error) {
      EXPECT_EQ(std::string(error.what()),
                std::string("Invalid attribute code ") + letters.back() + "\n");
    }
  }
}

TEST(WriteAttributes, WritesOffSequencesInTheSameOrderAsOn) {
  const ConfigBlock config = sample_config();
  struct Case {
    std::string codes;
    std::string on;
    std::string off;
  };
  // "BBBBBU" fills the five entries with B; U resolves without an error but has no entry, so
  // neither of its sequences is written.
  const Case cases[] = {
      {"", "", ""},
      {"BU", "<b><u>", "</b></u>"},
      {"UU", "<u><u>", "</u></u>"},
      {"EB", "<b>", "</e></b>"},  // an empty on-sequence, its off-sequence still written
      {"BBBBBU", "<b><b><b><b><b>", "</b></b></b></b></b>"},
  };
  for (const Case& c : cases) {
    AttributeSet set = codes(c.codes);
    resolve_attribute_set(config, set);
    // Separate sinks, so that each order is compared by itself: "BU" must close with B's sequence
    // first, not nested.
    StringSink on;
    StringSink off;
    write_attributes_on(config, on, set);
    write_attributes_off(config, off, set);
    EXPECT_EQ(on.bytes, c.on) << c.codes;
    EXPECT_EQ(off.bytes, c.off) << c.codes;
  }
}

}  // namespace
}  // namespace kelvidor
