#include "rules.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace kelvidor::check {
namespace {

// The guide's table of findings names every code with its severity, so that it cannot
// fall behind the table of rules.
TEST(Rules, TheGuideListsEveryCodeWithItsSeverity) {
  std::ifstream in(KELVIDOR_SOURCE_DIR "/docs/checking.md");
  ASSERT_TRUE(in) << "docs/checking.md";
  const std::string guide{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::set<std::string_view> codes;
  for (const Rule& rule : kRules) {
    SCOPED_TRACE(rule.code);
    EXPECT_TRUE(codes.insert(rule.code).second) << "two rules with one code";
    const std::string row = "| `" + std::string(rule.code) + "` | " +
                            std::string(severity_name(rule.severity)) + " |";
    EXPECT_NE(guide.find(row), std::string::npos) << row;
  }
}

}  // namespace
}  // namespace kelvidor::check
