#include "suggest.hpp"

#include <gtest/gtest.h>

namespace kelvidor::check {
namespace {

TEST(NameDistance, EditsIgnoringCase) {
  EXPECT_EQ(name_distance("intro", "INTRO", 3), 0u);
  EXPECT_EQ(name_distance("tool", "tools", 3), 1u);
  EXPECT_EQ(name_distance("itnro", "intro", 3), 1u);  // two neighbours swapped
  EXPECT_EQ(name_distance("fig_2", "fig-3", 3), 2u);
  EXPECT_EQ(name_distance("abc", "xyz", 3), 3u);
  EXPECT_EQ(name_distance("abcdef", "uvwxyz", 2), 3u);  // past the limit: limit + 1
  EXPECT_EQ(name_distance("a", "abcdef", 2), 3u);
}

TEST(ClosestName, OnlyLikelySlips) {
  const std::vector<std::string_view> names = {"intro", "tools", "outputs", "levels"};
  EXPECT_EQ(closest_name("tool", names), 1u);
  EXPECT_EQ(closest_name("Levles", names), 3u);
  EXPECT_EQ(closest_name("output", names), 2u);
  EXPECT_FALSE(closest_name("nowhere", names));
  // The same name is no suggestion: it would be defined.
  EXPECT_FALSE(closest_name("INTRO", names));
  // Short names allow one edit.
  EXPECT_FALSE(closest_name("ab", std::vector<std::string_view>{"xy"}));
  EXPECT_EQ(closest_name("ab", std::vector<std::string_view>{"xy", "ax"}), 1u);
}

}  // namespace
}  // namespace kelvidor::check
