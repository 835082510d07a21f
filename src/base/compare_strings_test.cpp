#include "base/compare_strings.hpp"

#include <gtest/gtest.h>

namespace kelvidor {
namespace {

TEST(CompareStrings, OrdersBySignedBytesWithPrefixFirst) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"", "", 0},          {"AB", "ABC", -1},  {"ABC", "AB", 1},   {"A-1", "A1", -1},
      {"A1", "AB", -1},     {"AZ", "A_", -1},   {"SAME", "SAME", 0}, {"B", "A", 1},
      {"A\x80", "A1", -1},  // a top-bit byte is negative, so it sorts before digits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_strings(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace kelvidor
