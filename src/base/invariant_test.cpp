/*
 * Checks both forms of KELVIDOR_ASSERT: with NDEBUG the condition stays unevaluated inside sizeof,
 * otherwise a false one prints the invariant and aborts.
 */
#include "base/invariant.hpp"

#include <gtest/gtest.h>

namespace kelvidor {
namespace {

TEST(Invariant, HoldingConditionPassesAndIsEvaluatedOnlyWhereChecked) {
  int evaluated = 0;
  KELVIDOR_ASSERT(I1, ++evaluated == 1);
#ifdef NDEBUG
  EXPECT_EQ(evaluated, 0);
#else
  EXPECT_EQ(evaluated, 1);
#endif
}

#ifndef NDEBUG
TEST(InvariantDeathTest, BrokenConditionStopsNamingTheInvariant) {
  const int parts = 2;
  // EXPECT_DEATH runs the statement in a child process, so the abort doesn't end the test program.
  EXPECT_DEATH(KELVIDOR_ASSERT(I4, parts == 3),
               "invariant I4 broken: parts == 3 \\(.*invariant_test.cpp:[0-9]+\\)");
}
#endif

}  // namespace
}  // namespace kelvidor
