/*
 * Keeps, for each rule, whether it is reported and how severely, and decides which findings are
 * dropped. Defaults are laid down by the constructor, then read_check_settings applies the TOML
 * keys and apply_option the command line; each step overwrites the same states_ entries, so
 * callers must keep that order for the later word to win. Both routes resolve codes through
 * rule_by_code and refuse to weaken a rule whose control is Fixed. Expected-unused patterns and
 * ignore entries are stored as read and consulted only when wanted and ignored are asked about a
 * finding.
 */
#include "rule_settings.hpp"

#include <cctype>
#include <filesystem>
#include <system_error>
#include <toml++/toml.h>

#include "suggest.hpp"

namespace kelvidor::check {

namespace {

constexpr std::string_view kExpectUnused = "expect-unused";
constexpr std::string_view kIgnore = "ignore";
constexpr std::string_view kSettingsName = "kelvidor-check.toml";

// The cast matters: std::tolower is undefined for a negative value, which a byte from 0x80 up
// gives where char is signed.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string at_line(const std::string& source, const toml::source_region& where) {
  return source + ":" + std::to_string(where.begin.line) + ": ";
}

// "FILE:LINE" or "FILE:LINE:CODE"; the file may hold colons itself.
IgnoredPlace parse_ignored(std::string_view entry, const std::string& where) {
  const auto fail = [&] {
    return UsageError(where + "ignore entry '" + std::string(entry) +
                      "' is not FILE:LINE or FILE:LINE:CODE");
  };
  IgnoredPlace place;
  std::string_view rest = entry;
  std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) throw fail();
  std::string_view last = rest.substr(colon + 1);
  if (!last.empty() && std::isdigit(static_cast<unsigned char>(last.front())) == 0) {
    place.rule = &rule_by_code(last, where);
    if (place.rule->control == Control::Fixed) {
      throw UsageError(where + "rule '" + std::string(last) +
                       "' cannot be ignored: kelvidor stops on it");
    }
    rest = rest.substr(0, colon);
    colon = rest.rfind(':');
    if (colon == std::string_view::npos) throw fail();
    last = rest.substr(colon + 1);
  }
  // An empty part would pass the digit loop below and make std::stoull throw something other than
  // a UsageError.
  if (last.empty()) throw fail();
  // std::stoull alone would take "12x" as 12 and accept a leading sign or space, so each character
  // is checked first.
  for (const char c : last) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) throw fail();
  }
  place.line = std::stoull(std::string(last));
  place.file = std::string(rest.substr(0, colon));
  if (place.file.empty() || place.line == 0) throw fail();
  return place;
}

std::vector<std::string> strings_of(const toml::node& node, std::string_view key,
                                    const std::string& where) {
  const toml::array* array = node.as_array();
  std::vector<std::string> values;
  bool fine = array != nullptr;
  if (fine) {
    for (const toml::node& element : *array) {
      const auto* value = element.as_string();
      if (value == nullptr) {
        fine = false;
        break;
      }
      values.push_back(value->get());
    }
  }
  if (!fine) throw UsageError(where + std::string(key) + " must be an array of strings");
  return values;
}

// A class [abc], [a-z] or [!abc] of a pattern against a character.
struct ClassMatch {
  bool matches = false;
  std::size_t next = 0;  // just past the class's ']'
};

// The class that begins at `at` (its '[') against `c`, in lower case; nullopt when no
// ']' closes it, which makes the '[' a plain character.
std::optional<ClassMatch> match_class(std::string_view pattern, std::size_t at, char c) {
  std::size_t i = at + 1;
  const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  bool found = false;
  bool first = true;
  // A ']' in first place, also after '!' or '^', is a member and not the end: "[]a]" takes ']' or
  // 'a'.
  for (; i < pattern.size() && (first || pattern[i] != ']'); ++i, first = false) {
    // For "[a-z]" i stands on 'a' and is moved to 'z', and the loop's step then reaches the ']'.
    // In "[a-]" the ']' follows the '-', so there is no range and '-' is an ordinary member.
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      if (lower(pattern[i]) <= c && c <= lower(pattern[i + 2])) found = true;
      i += 2;
    } else if (lower(pattern[i]) == c) {
      found = true;
    }
  }
  if (i >= pattern.size()) return std::nullopt;
  return ClassMatch{found != negated, i + 1};
}

// Where the pattern goes on when its element at `p`, other than '*', takes the name's
// character `c` (in lower case); nullopt when it does not take it.
std::optional<std::size_t> match_one(std::string_view pattern, std::size_t p, char c) {
  if (pattern[p] == '?') return p + 1;
  if (pattern[p] == '[') {
    // A closed class decides alone, match or not; only an unclosed one falls through to compare
    // '[' itself, so "[ab" matches the name "[ab".
    if (const std::optional<ClassMatch> result = match_class(pattern, p, c)) {
      if (result->matches) return result->next;
      return std::nullopt;
    }
    if (c == '[') return p + 1;
    return std::nullopt;
  }
  if (lower(pattern[p]) == c) return p + 1;
  return std::nullopt;
}

}  // namespace

RuleSettings::RuleSettings() {
  for (const Rule& rule : kRules) {
    // Notes are asked for: with -v, or by name.
    states_[rule.index] = {rule.severity != Severity::Note, rule.severity};
  }
}

// Returns the element of the rule table itself, not a copy: wanted() and ignored() compare rules
// by address. `where` is a ready "FILE:LINE: " prefix, or empty for the command line.
const Rule& rule_by_code(std::string_view code, std::string_view where) {
  if (const Rule* rule = find_rule(code)) return *rule;
  std::vector<std::string_view> codes;
  codes.reserve(kRules.size());
  for (const Rule& rule : kRules) codes.push_back(rule.code);
  std::string message = std::string(where) + "unknown rule '" + std::string(code) + "'";
  if (const std::optional<std::size_t> near = closest_name(code, codes)) {
    message += "; did you mean '" + std::string(codes[*near]) + "'?";
  }
  throw UsageError(message + " (kelvidor-check --list-rules lists them)");
}

void RuleSettings::apply_option(std::string_view option) {
  if (option == "error") {
    warnings_as_errors();
    return;
  }
  bool on = true;
  std::optional<Severity> severity;
  std::string_view code = option;
  // "no-error=" has to be tried before "no-", or "no-error=X" would turn into a search for a rule
  // called "error=X".
  if (code.rfind("no-error=", 0) == 0) {
    code.remove_prefix(9);
    severity = Severity::Warning;
  } else if (code.rfind("error=", 0) == 0) {
    code.remove_prefix(6);
    severity = Severity::Error;
  } else if (code.rfind("no-", 0) == 0) {
    code.remove_prefix(3);
    on = false;
  }
  const Rule& rule = rule_by_code(code, "");
  State& state = states_[rule.index];
  if (rule.control == Control::Fixed && (!on || severity == Severity::Warning)) {
    throw UsageError("rule '" + std::string(rule.code) +
                     "' cannot be turned off or made a warning: kelvidor stops on it");
  }
  // A plain CODE or no-CODE changes only the switch, so a rule turned off and on again has the
  // severity it had before.
  if (!severity) {
    state.enabled = on;
  } else if (*severity == Severity::Error) {
    state = {true, Severity::Error};
  } else if (state.severity == Severity::Error) {
    // Only an error is lowered: a note stays a note, and a rule that is off stays off. After
    // "error", "no-error=X" makes X a warning again; in the other order X ends as an error.
    state.severity = Severity::Warning;
  }
}

// Rules that are off are raised too, so a warning enabled by a later -W CODE is reported as an
// error.
void RuleSettings::warnings_as_errors() {
  for (State& state : states_) {
    if (state.severity == Severity::Warning) state.severity = Severity::Error;
  }
}

// Does not look at rule.control; the caller must have refused a forbidden change to a Fixed rule
// beforehand, as read_check_settings does.
void RuleSettings::set(const Rule& rule, bool enabled, Severity severity) {
  states_[rule.index] = {enabled, severity};
}

bool RuleSettings::wanted(const Rule& rule, std::string_view symbol) const {
  if (!enabled(rule)) return false;
  if (&rule == &rules::kUnusedSymbol) {
    for (const std::string& pattern : expected_unused_) {
      if (matches_pattern(pattern, symbol)) return false;
    }
  }
  return true;
}

bool RuleSettings::ignored(const Diagnostic& diagnostic) const {
  if (diagnostic.rule->control == Control::Fixed || diagnostic.location.line == 0) return false;
  for (const IgnoredPlace& place : ignored_) {
    if (place.line != diagnostic.location.line) continue;
    if (place.rule != nullptr && place.rule != diagnostic.rule) continue;
    // The normal form is compared as text, without touching the disk: "./CH1.DOC" and "CH1.DOC"
    // agree, but two names joined only by a link do not.
    if (place.file == diagnostic.location.file ||
        std::filesystem::path(place.file).lexically_normal() ==
            std::filesystem::path(diagnostic.location.file).lexically_normal()) {
      return true;
    }
  }
  return false;
}

void read_check_settings(std::string_view text, const std::string& source, bool in_table,
                         RuleSettings& settings) {
  toml::table root;
  try {
    root = toml::parse(text, source);
  } catch (const toml::parse_error& error) {
    throw UsageError(at_line(source, error.source()) + std::string(error.description()));
  }
  const toml::table* table = &root;
  if (in_table) {
    const toml::node* check = root.get("check");
    if (check == nullptr) return;
    table = check->as_table();
    if (table == nullptr) {
      throw UsageError(at_line(source, check->source()) + "check must be a table");
    }
  }
  // Settings are applied key by key, so when a later key throws, those already handled remain in
  // `settings`.
  for (auto&& [key, node] : *table) {
    const std::string where = at_line(source, key.source());
    const std::string_view name = key.str();
    if (name == kExpectUnused) {
      for (std::string& pattern : strings_of(node, name, where)) {
        settings.expect_unused(std::move(pattern));
      }
      continue;
    }
    if (name == kIgnore) {
      for (const std::string& entry : strings_of(node, name, where)) {
        settings.ignore(parse_ignored(entry, where));
      }
      continue;
    }
    const Rule& rule = rule_by_code(name, where);
    const auto* value = node.as_string();
    // A value that is not a string becomes "" and so ends in the same error as an unknown level.
    const std::string level = value != nullptr ? value->get() : "";
    if (level == "off") {
      if (rule.control == Control::Fixed) {
        throw UsageError(where + "rule '" + std::string(rule.code) +
                         "' cannot be turned off: kelvidor stops on it");
      }
      // The current severity is passed back in, so that -W CODE on the command line can revive the
      // rule at that level.
      settings.set(rule, false, settings.severity(rule));
    } else if (level == "error" || level == "warning" || level == "note") {
      const Severity severity = level == "error"     ? Severity::Error
                                : level == "warning" ? Severity::Warning
                                                     : Severity::Note;
      if (rule.control == Control::Fixed && severity != Severity::Error) {
        throw UsageError(where + "rule '" + std::string(rule.code) +
                         "' stays an error: kelvidor stops on it");
      }
      // Naming a level also switches the rule on, so "note" reports a note rule without -v.
      settings.set(rule, true, severity);
    } else {
      throw UsageError(where + std::string(name) +
                       " must be \"off\", \"note\", \"warning\" or \"error\"");
    }
  }
}

std::optional<std::string> find_check_settings(const std::string& control_file) {
  std::error_code error;
  // Made absolute first, since a bare "BOOK.CTL" has an empty parent path and no folders to climb
  // through.
  std::filesystem::path folder =
      std::filesystem::absolute(std::filesystem::path(control_file), error).parent_path();
  if (error) return std::nullopt;
  while (true) {
    // The folder is tested for the settings file before it is tested for .git, so a file at the
    // repository's root still counts.
    const std::filesystem::path candidate = folder / kSettingsName;
    if (std::filesystem::is_regular_file(candidate, error)) {
      // Named as the control file is, when it stands beside it.
      const std::filesystem::path beside =
          std::filesystem::path(control_file).parent_path() / kSettingsName;
      // For "book/BOOK.CTL" this gives "book/kelvidor-check.toml" in messages in place of the
      // absolute path.
      if (std::filesystem::equivalent(beside, candidate, error)) return beside.string();
      return candidate.string();
    }
    // The search ends at the root of a repository, or of the file system.
    if (std::filesystem::exists(folder / ".git", error)) return std::nullopt;
    // The parent of a root folder is that folder itself, so without the comparison the loop would
    // not end.
    if (!folder.has_parent_path() || folder.parent_path() == folder) return std::nullopt;
    folder = folder.parent_path();
  }
}

// With "a*b" against "axbyb", the '*' first takes "x" and 'b' matches, but "yb" is left over. The
// search goes back to the '*', lets it take one more character each time, and succeeds once it
// holds "xby". Going back to the last '*' is enough, because an earlier one taking more could not
// help a later one.
bool matches_pattern(std::string_view pattern, std::string_view name) {
  // Iterative matching with one point to go back to for the last '*'.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
      continue;
    }
    if (p < pattern.size()) {
      if (const std::optional<std::size_t> next = match_one(pattern, p, lower(name[n]))) {
        p = *next;
        ++n;
        continue;
      }
    }
    if (star == std::string_view::npos) return false;
    p = star + 1;
    n = ++star_n;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace kelvidor::check
