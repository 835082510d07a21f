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

// Every rule has its page, embedded from docs/rules/CODE.md: its title, the first
// paragraph (SARIF's full description) and its severity, with how to silence it.
TEST(Rules, EveryRuleHasItsPage) {
  for (const Rule& rule : kRules) {
    SCOPED_TRACE(rule.code);
    EXPECT_EQ(&kRules[rule.index], &rule);
    EXPECT_EQ(find_rule(rule.code), &rule);
    const std::string page(rule_page(rule));
    EXPECT_EQ(page.rfind("# " + std::string(rule.code) + "\n\n", 0), 0u);
    const std::string_view description = rule_description(rule);
    EXPECT_FALSE(description.empty());
    EXPECT_EQ(description.find('\n'), std::string_view::npos);
    EXPECT_NE(page.find("\n\nSeverity: " + std::string(severity_name(rule.severity)) + ".\n"),
              std::string::npos);
    EXPECT_NE(page.find("## How to fix or silence it"), std::string::npos);
    EXPECT_EQ(rule_help_uri(rule),
              "file:///usr/share/doc/kelvidor/rules/" + std::string(rule.code) + ".md");
  }
  EXPECT_EQ(find_rule("no-such-rule"), nullptr);
}

}  // namespace
}  // namespace kelvidor::check
