#include "symbols/symbol_references.hpp"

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
    Numbering numbering;
    numbering.level_counters = {2, 3};
    numbering.page_number = 12;
    table_.define_symbol("SECT", SymbolKind::Heading, numbering, true, site_);
    numbering.figure_numbers = {3, 2};
    table_.define_symbol("FIG", SymbolKind::Figure, numbering, true, site_);
  }

  // What the reference writes, or "(undefined)".
  std::string reference(const char* name, bool number) {
    const SymbolNode* node = table_.find_symbol(name);
    if (node == nullptr) return "(undefined)";
    StringSink out;
    write_reference(out, *node, number);
    return out.bytes;
  }

  Console console_ = Console::capturing();
  const std::string file_name_ = "PART2.DOC";
  const DefinitionSite site_{file_name_, console_};
  SymbolTable table_{2};
};

TEST_F(ReferenceSymbolTest, AFoundSymbolWritesItsNumberOrPageInDecimal) {
  EXPECT_EQ(reference("SECT", true), "2.3");
  EXPECT_EQ(reference("SECT", false), "2-12");
  EXPECT_EQ(reference("FIG", true), "3-2");
  EXPECT_EQ(reference("FIG", false), "2-12");
  EXPECT_EQ(console_.captured(), "");
}

TEST_F(ReferenceSymbolTest, AnUndefinedOrRefusedSymbolWritesNothing) {
  EXPECT_EQ(reference("LATER", true), "(undefined)");
  EXPECT_EQ(reference("LATER", false), "(undefined)");
  table_.define_symbol("FULL", SymbolKind::Heading, Numbering{}, false, site_);
  EXPECT_EQ(console_.captured(), "\nNo room for symbol FULL in file PART2.DOC\n");
  EXPECT_EQ(reference("FULL", true), "(undefined)");
  EXPECT_EQ(undefined_symbol_message("FULL", file_name_),
            "\nUndefined symbol FULL in file PART2.DOC\n");
}

}  // namespace
}  // namespace kelvidor
