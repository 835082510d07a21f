#include "symbols/symbol_references.hpp"
#include "support/config_builder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace kelvidor {
namespace {

SymbolNode make_node(unsigned char kind, std::initializer_list<std::int16_t> numbers,
                     std::int16_t page_major = 0, std::int16_t page_minor = 0) {
  SymbolNode node{};
  node.kind = kind;
  int i = 0;
  for (std::int16_t value : numbers) node.numbers[i++] = value;
  node.page_major = page_major;
  node.page_minor = page_minor;
  return node;
}

TEST(WriteSymbolNumber, DotsForHeadingsDashesForCaptionsUpToTheFirstZero) {
  struct Case {
    SymbolNode node;
    const char* text;
  };
  const Case cases[] = {
      {make_node('P', {2, 3}), "2.3"},
      {make_node('P', {1, 0, 1}), "1"},  // a skipped level ends the number
      {make_node('P', {0, 1}), "0.1"},   // level 2 before any chapter
      {make_node('P', {0}), "0"},
      {make_node('P', {1, 2, 3, 4, 5, 6, 7, 8, 9}), "1.2.3.4.5.6.7.8.9"},
      {make_node('P', {-5, 32767, -32768}), "-5.32767.-32768"},
      {make_node('F', {3, 2}), "3-2"},
      {make_node('F', {7}), "7"},
      {make_node('T', {3, 2}), "3-2"},
      {make_node('T', {12}), "12"},
      // The listing mark does not change the separator.
      {make_node('F' | kListingMark, {3, 2}), "3-2"},
      {make_node('P' | kListingMark, {3, 2}), "3.2"},
  };
  for (const Case& c : cases) {
    StringSink out;
    write_symbol_number(out, c.node);
    EXPECT_EQ(out.bytes, c.text);
  }
}

TEST(WriteSymbolPage, MajorThenMinorWhenNotZero) {
  struct Case {
    std::int16_t major;
    std::int16_t minor;
    const char* text;
  };
  const Case cases[] = {
      {3, 12, "3-12"}, {12, 0, "12"}, {0, 5, "0-5"}, {-2, 0, "-2"}, {1, -3, "1--3"},
  };
  for (const Case& c : cases) {
    StringSink out;
    write_symbol_page(out, make_node('P', {1}, c.major, c.minor));
    EXPECT_EQ(out.bytes, c.text);
  }
}

class ReferenceSymbolTest : public ::testing::Test {
 protected:
  ReferenceSymbolTest() {
    state_.input_file_name = "PART2.DOC";
    state_.file_table.resize(3);
    state_.current_file_record = 1;
    config_.chapter_page_numbering = 1;
    for (auto& style : config_.level_styles) style.style = NumberStyle::UpperRoman;
    state_.level_counters = {2, 3};
    state_.page_number = 12;
    table_.define_symbol(state_, config_, "SECT");
    state_.marker.figure_caption = true;
    state_.figure_numbers = {3, 2};
    table_.define_symbol(state_, config_, "FIG");
    state_.marker.figure_caption = false;
  }

  std::string reference(const char* name, bool number) {
    state_.marker.number_reference = number;
    StringSink out;
    reference_symbol(state_, table_, out, name);
    return out.bytes;
  }

  Console console_ = Console::capturing();
  RunState state_{console_};
  ConfigBlock config_ = test_support::ConfigBuilder().build();
  SymbolTable table_{2};
};

TEST_F(ReferenceSymbolTest, AFoundSymbolWritesItsNumberOrPageInDecimal) {
  EXPECT_EQ(reference("SECT", true), "2.3");  // roman level styles do not matter
  EXPECT_EQ(reference("SECT", false), "2-12");
  EXPECT_EQ(reference("FIG", true), "3-2");
  state_.pass_number = 2;
  EXPECT_EQ(reference("FIG", false), "2-12");
  EXPECT_EQ(console_.captured(), "");
  for (const FileRecord& record : state_.file_table) EXPECT_EQ(record.status, 0);
}

TEST_F(ReferenceSymbolTest, UndefinedInPassOneMarksTheDocumentSilently) {
  EXPECT_EQ(reference("LATER", true), "");
  EXPECT_EQ(reference("LATER", false), "");
  EXPECT_EQ(console_.captured(), "");
  EXPECT_EQ(state_.file_table[0].status, 0);
  EXPECT_EQ(state_.file_table[1].status, 2);
  EXPECT_EQ(state_.file_table[2].status, 0);
}

TEST_F(ReferenceSymbolTest, UndefinedInPassTwoIsReportedEachTime) {
  state_.pass_number = 2;
  state_.file_table[1].status = 2;
  EXPECT_EQ(reference("NEVER", true), "");
  EXPECT_EQ(reference("NEVER", false), "");
  EXPECT_EQ(console_.captured(),
            "\nUndefined symbol NEVER in file PART2.DOC\n"
            "\nUndefined symbol NEVER in file PART2.DOC\n");
  EXPECT_EQ(state_.file_table[1].status, 2);
}

TEST_F(ReferenceSymbolTest, ASymbolRefusedForWantOfRoomIsUndefined) {
  table_.define_symbol(state_, config_, "FULL");
  EXPECT_EQ(console_.captured(), "\nNo room for symbol FULL in file PART2.DOC\n");
  EXPECT_EQ(reference("FULL", true), "");
  EXPECT_EQ(state_.file_table[1].status, 2);
  state_.pass_number = 2;
  EXPECT_EQ(reference("FULL", true), "");
  EXPECT_EQ(console_.captured(),
            "\nNo room for symbol FULL in file PART2.DOC\n"
            "\nUndefined symbol FULL in file PART2.DOC\n");
}

}  // namespace
}  // namespace kelvidor
