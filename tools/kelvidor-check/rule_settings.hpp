#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostic.hpp"
#include "rules.hpp"

namespace kelvidor::check {

// A finding silenced where it stands: a file as the control file names it, a line,
// and the rule, or every free rule when none is given.
struct IgnoredPlace {
  std::string file;
  std::uint64_t line = 0;
  const Rule* rule = nullptr;
};

// What the check reports of each rule, and which findings it leaves out. Built from
// the defaults, then the settings file, then the command line in the order given, so
// that what comes later wins.
class RuleSettings {
 public:
  RuleSettings();

  bool enabled(const Rule& rule) const { return states_[rule.index].enabled; }
  Severity severity(const Rule& rule) const { return states_[rule.index].severity; }

  // -W CODE, -Wno-CODE, -Werror=CODE and -Wno-error=CODE, given as what follows the
  // "-W", and --werror as "error". Throws UsageError for an unknown rule or one that
  // cannot be changed so.
  void apply_option(std::string_view option);
  // Every rule whose severity is now a warning becomes an error.
  void warnings_as_errors();
  // A rule on or off, or given a severity, by the settings file.
  void set(const Rule& rule, bool enabled, Severity severity);
  void enable(const Rule& rule) { states_[rule.index].enabled = true; }

  // Names for which unused-symbol is expected: shell patterns (*, ?, [...]) matched
  // against the name as written, ignoring case.
  void expect_unused(std::string pattern) { expected_unused_.push_back(std::move(pattern)); }
  void ignore(IgnoredPlace place) { ignored_.push_back(std::move(place)); }

  // Whether a finding of `rule` about `symbol` is kept at all.
  bool wanted(const Rule& rule, std::string_view symbol) const;
  // Whether a placed finding is silenced by an ignore entry.
  bool ignored(const Diagnostic& diagnostic) const;

 private:
  struct State {
    bool enabled = true;
    Severity severity = Severity::Error;
  };
  std::array<State, kRuleCount> states_;
  std::vector<std::string> expected_unused_;
  std::vector<IgnoredPlace> ignored_;
};

// A mistake in how the check is asked for (an unknown rule, a settings file that does
// not parse): the usage error of exit status 2, with its message.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The rule named `code`, or a UsageError that suggests the nearest code.
const Rule& rule_by_code(std::string_view code, std::string_view where);

// Reads the checker's settings: the keys of `text` (a whole kelvidor-check.toml) or of
// its [check] table (a book's settings file, when `in_table`), into `settings`.
// `source` names the file in messages. Throws UsageError.
void read_check_settings(std::string_view text, const std::string& source, bool in_table,
                         RuleSettings& settings);

// The kelvidor-check.toml that applies to a book: in the control file's folder or
// the nearest folder above it that has one, up to the first that holds a .git (the
// repository's root) or the root of the file system; none when none has one.
std::optional<std::string> find_check_settings(const std::string& control_file);

// Whether `name` matches the shell pattern, ignoring ASCII case.
bool matches_pattern(std::string_view pattern, std::string_view name);

}  // namespace kelvidor::check
