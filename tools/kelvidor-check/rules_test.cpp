#include "rules.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace kelvidor::check {
namespace {

// The guide's table of findings lists exactly the rules of the list, in its order and
// with their severities, and docs/rules holds a page for each and no other, so that
// neither falls behind the list.
TEST(Rules, TheGuideAndThePagesListExactlyTheRules) {
  std::ifstream in(KELVIDOR_SOURCE_DIR "/docs/checking.md");
  ASSERT_TRUE(in) << "docs/checking.md";
  std::vector<std::string> rows;
  bool in_table = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "| Code | Severity | What |") {
      in_table = true;
    } else if (in_table && line.rfind("| `", 0) == 0) {
      rows.push_back(line.substr(0, line.find(" |", line.find(" | ") + 3) + 2));
    } else if (in_table && line != "|---|---|---|") {
      break;
    }
  }
  std::vector<std::string> expected;
  std::set<std::string> codes;
  for (const Rule& rule : kRules) {
    expected.push_back("| `" + std::string(rule.code) + "` | " +
                       std::string(severity_name(rule.severity)) + " |");
    EXPECT_TRUE(codes.insert(std::string(rule.code)).second) << "two rules with one code";
  }
  EXPECT_EQ(rows, expected);

  std::set<std::string> pages;
  const std::filesystem::path folder = KELVIDOR_SOURCE_DIR "/docs/rules";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".md") pages.insert(entry.path().stem().string());
  }
  EXPECT_EQ(pages, codes);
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
