/*
 * Checks how a rule's state follows from the controls and the settings text, which findings the
 * patterns and ignored places silence, and how patterns match. Most tests run a table of cases,
 * each with a RuleSettings of its own, so that no state passes from one case to the next. Refused
 * input is checked by the message of the UsageError, since that is what tells a user which rule or
 * line to mend.
 */
#include "rule_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvidor::check {
namespace {

// Holds both halves of a rule's state, so that one comparison covers them; RuleSettings keeps its
// own such type private.
struct RuleState {
  bool enabled;
  Severity severity;
  bool operator==(const RuleState&) const = default;
};

RuleState state_of(const RuleSettings& settings, const Rule& rule) {
  return {settings.enabled(rule), settings.severity(rule)};
}

// The controls of a command line, taken in their order: the last word wins.
TEST(RuleSettings, ControlsTakeEffectInTheOrderGiven) {
  // Each case follows two rules through the same controls: one that is a warning by default and
  // one that is an error, as the first case, without controls, shows.
  struct Case {
    std::vector<std::string> controls;
    RuleState unused;
    RuleState undefined;
  };
  const RuleState warning{true, Severity::Warning};
  const RuleState error{true, Severity::Error};
  // Some cases hinge on what is left alone. "no-unused-symbol" keeps the severity, so naming the
  // rule again restores it. "no-error=unused-symbol" finds a warning and changes nothing, and the
  // "error" after it still raises the rule. "error=undefined-symbol" also turns on a rule that was
  // off.
  const std::vector<Case> cases = {
      {{}, warning, error},
      {{"no-unused-symbol"}, {false, Severity::Warning}, error},
      {{"no-unused-symbol", "unused-symbol"}, warning, error},
      {{"error=unused-symbol"}, error, error},
      {{"error"}, error, error},
      {{"error", "no-error=unused-symbol"}, warning, error},
      {{"no-error=unused-symbol", "error"}, error, error},
      {{"no-error=undefined-symbol"}, warning, warning},
      {{"no-undefined-symbol", "error=undefined-symbol"}, warning, error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.controls));
    RuleSettings settings;
    for (const std::string& control : c.controls) settings.apply_option(control);
    EXPECT_EQ(state_of(settings, rules::kUnusedSymbol), c.unused);
    EXPECT_EQ(state_of(settings, rules::kUndefinedSymbol), c.undefined);
  }
  // Notes are off until asked for.
  RuleSettings settings;
  EXPECT_FALSE(settings.enabled(rules::kForwardReference));
  // The code alone turns a rule on.
  settings.apply_option("forward-reference");
  EXPECT_TRUE(settings.enabled(rules::kForwardReference));
}

TEST(RuleSettings, UnknownAndFixedRulesAreRefused) {
  // The rule in the message is what remains after the prefix: "no-such" is reported as 'such',
  // which has no code near enough to suggest. The last two cases name fixed rules, which can be
  // neither turned off nor lowered.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"unused-symbols",
       "unknown rule 'unused-symbols'; did you mean 'unused-symbol'? (kelvidor-check "
       "--list-rules lists them)"},
      {"no-such", "unknown rule 'such' (kelvidor-check --list-rules lists them)"},
      {"no-configuration",
       "rule 'configuration' cannot be turned off or made a warning: kelvidor stops on it"},
      {"no-error=unreadable-file",
       "rule 'unreadable-file' cannot be turned off or made a warning: kelvidor stops on it"},
  };
  for (const auto& [control, message] : cases) {
    SCOPED_TRACE(control);
    RuleSettings settings;
    // The exception is caught by hand because its message is compared; a control that is accepted
    // reaches ADD_FAILURE.
    try {
      settings.apply_option(control);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

TEST(RuleSettings, SettingsFileSetsRulesNamesAndPlaces) {
  RuleSettings settings;
  // The text is read as a book's settings file, so only the check table counts. Were the other
  // table read as well, "markers" would be refused as an unknown rule.
  read_check_settings(
      "[markers]\nlead_in_1 = \".\"\n[check]\nlevel-skip = \"error\"\nlong-name = \"off\"\n"
      "forward-reference = \"note\"\nexpect-unused = [\"sec_*\", \"fig[0-9]\"]\n"
      "ignore = [\"CH1.DOC:12\", \"a:b.DOC:3:long-name\"]\n",
      "book.toml", true, settings);
  EXPECT_EQ(state_of(settings, rules::kLevelSkip), (RuleState{true, Severity::Error}));
  EXPECT_FALSE(settings.enabled(rules::kLongName));
  EXPECT_TRUE(settings.enabled(rules::kForwardReference));
  EXPECT_FALSE(settings.wanted(rules::kUnusedSymbol, "SEC_intro"));
  EXPECT_FALSE(settings.wanted(rules::kUnusedSymbol, "fig7"));
  // The class stands for one character, and the 'u' of "figure7" is no digit.
  EXPECT_TRUE(settings.wanted(rules::kUnusedSymbol, "figure7"));
  // The same name is kept for another rule, since the patterns apply to unused symbols alone.
  EXPECT_TRUE(settings.wanted(rules::kDuplicateSymbol, "sec_intro"));

  // Makes a finding with just the rule, file and line that ignored() looks at. It keeps a pointer
  // to the rule, which must outlive it.
  const auto at = [](const Rule& rule, std::string file, std::uint64_t line) {
    Diagnostic diagnostic;
    diagnostic.rule = &rule;
    diagnostic.location = {std::move(file), line, 1, 2, ""};
    return diagnostic;
  };
  EXPECT_TRUE(settings.ignored(at(rules::kLevelSkip, "CH1.DOC", 12)));
  // The leading "./" drops out when both paths are brought to their normal form.
  EXPECT_TRUE(settings.ignored(at(rules::kLevelSkip, "./CH1.DOC", 12)));
  EXPECT_FALSE(settings.ignored(at(rules::kLevelSkip, "CH1.DOC", 13)));
  EXPECT_TRUE(settings.ignored(at(rules::kLongName, "a:b.DOC", 3)));
  // The entry for this line names long-name, so another rule on the same line is still reported.
  EXPECT_FALSE(settings.ignored(at(rules::kLevelSkip, "a:b.DOC", 3)));
  // What kelvidor stops on is never ignored.
  EXPECT_FALSE(settings.ignored(at(rules::kControlFile, "CH1.DOC", 12)));
}

TEST(RuleSettings, MistakesInTheSettingsNameTheirLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"level-skp = \"off\"\n",
       "c.toml:1: unknown rule 'level-skp'; did you mean 'level-skip'? (kelvidor-check "
       "--list-rules lists them)"},
      {"\nlevel-skip = \"loud\"\n",
       "c.toml:2: level-skip must be \"off\", \"note\", \"warning\" or \"error\""},
      {"configuration = \"off\"\n",
       "c.toml:1: rule 'configuration' cannot be turned off: kelvidor stops on it"},
      {"expect-unused = \"a*\"\n", "c.toml:1: expect-unused must be an array of strings"},
      {"ignore = [\"CH1.DOC\"]\n",
       "c.toml:1: ignore entry 'CH1.DOC' is not FILE:LINE or FILE:LINE:CODE"},
      {"ignore = [\"CH1.DOC:x1\"]\n",
       "c.toml:1: unknown rule 'x1' (kelvidor-check --list-rules lists them)"},
      {"level-skip = \n", "c.toml:1: "},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    RuleSettings settings;
    try {
      // Here the keys stand at the top level, as in a settings file of the checker's own.
      read_check_settings(text, "c.toml", false, settings);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      // Only the start is compared: for the text that does not parse, the case gives just the file
      // and line, as the rest is the TOML parser's own wording.
      EXPECT_EQ(std::string(error.what()).substr(0, message.size()), message);
    }
  }
}

TEST(MatchesPattern, ShellPatternsIgnoringCase) {
  // "*_x*y" needs the return to the last '*': it must take "zz" before 'y' fits, and without a
  // final 'y' no return helps. A lone "[" opens no class and matches itself.
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"*", "anything", true},       {"*", "", true},           {"sec_*", "SEC_one", true},
      {"sec_*", "sec", false},       {"a?c", "abc", true},      {"a?c", "ac", false},
      {"*_x*y", "a_xzzy", true},     {"*_x*y", "a_xzz", false}, {"fig[0-9]", "fig3", true},
      {"fig[!0-9]", "fig3", false},  {"fig[!0-9]", "figa", true}, {"[", "[", true},
      {"intro", "INTRO", true},      {"intro", "intro2", false},
  };
  for (const auto& [pattern, name, expected] : cases) {
    // The trace names the pattern and the name, as several patterns occur more than once.
    SCOPED_TRACE(pattern + " " += name);
    EXPECT_EQ(matches_pattern(pattern, name), expected);
  }
}

}  // namespace
}  // namespace kelvidor::check
