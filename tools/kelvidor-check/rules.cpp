/*
 * Finds a rule by its code and derives its texts: the page from the embedded copy, the help
 * address from the code, the description from the page.
 */
#include "rules.hpp"

#include "rule_pages.hpp"

namespace kelvidor::check {

const Rule* find_rule(std::string_view code) {
  for (const Rule& rule : kRules) {
    // Points into the constant table kRules, so the result stays valid for the whole run.
    if (rule.code == code) return &rule;
  }
  return nullptr;
}

std::string_view severity_name(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      break;
  }
  return "note";
}

std::string_view rule_page(const Rule& rule) { return embedded_rule_page(rule.code); }

std::string rule_help_uri(const Rule& rule) {
  return std::string(KELVIDOR_RULES_URI) + std::string(rule.code) + ".md";
}

std::string_view rule_description(const Rule& rule) {
  // The page starts "# CODE", a blank line and the paragraph.
  std::string_view page = rule_page(rule);
  const std::size_t title_end = page.find("\n\n");
  if (title_end == std::string_view::npos) return rule.summary;
  page.remove_prefix(title_end + 2);
  // Without another blank line end is npos, and substr takes the rest of the page.
  const std::size_t end = page.find("\n\n");
  return page.substr(0, end);
}

}  // namespace kelvidor::check
