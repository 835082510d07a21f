#include "document/symbol_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvidor {
namespace {

struct NameCase {
  const char* bytes;
  const char* name;    // what is kept
  std::size_t taken;   // how many bytes belong to the name
};

struct Read {
  std::string name;
  std::size_t taken;
};

// Feeds the bytes until one ends the name.
Read read_name(const std::string& bytes) {
  SymbolName name;
  std::size_t taken = 0;
  while (taken < bytes.size() && name.take(static_cast<unsigned char>(bytes[taken]))) ++taken;
  EXPECT_EQ(std::string(name.c_str()), name.view());
  return {std::string(name.view()), taken};
}

TEST(SymbolName, KeepsTenCharactersInUpperCaseAndEndsAtOtherBytes) {
  const NameCase cases[] = {
      {"intro ", "INTRO", 5},
      {"Fig-1_a.", "FIG-1_A", 7},
      {"abcdefghijkl,", "ABCDEFGHIJ", 12},  // letters past ten are read and dropped
      {"abcdefghij-x", "ABCDEFGHIJ", 10},   // a "-" after ten ends the name
      {"abcdefghij_", "ABCDEFGHIJ", 10},
      {"-", "-", 1},
      {"\xE9", "", 0},                      // decision characters only: 0xE9 is no letter
      {"a b", "A", 1},
      {"", "", 0},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Read got = read_name(c.bytes);
    EXPECT_EQ(got.name, c.name);
    EXPECT_EQ(got.taken, c.taken);
  }
}

TEST(SymbolName, ClearingStartsANewName) {
  SymbolName name;
  EXPECT_TRUE(name.take('a'));
  EXPECT_TRUE(name.take('b'));
  name.clear();
  EXPECT_TRUE(name.empty());
  EXPECT_TRUE(name.take('z'));
  EXPECT_EQ(name.view(), "Z");
}

}  // namespace
}  // namespace kelvidor
