#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvidor::check {

enum class Severity : std::uint8_t { Error, Warning, Note };

// Whether a rule can be turned off or made milder: not one that stands for something
// kelvidor itself refuses, since the book would then pass a check that its run fails.
enum class Control : std::uint8_t { Free, Fixed };

// Every finding kelvidor-check reports, in the order the guide lists them, as
// X(Name, "code", Severity, Control, "summary"). The rule constants, the table of
// rules, the reports and the rule pages (docs/rules/CODE.md, embedded at build time)
// all come from this one list.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): the one list the rest is made from
#define KELVIDOR_CHECK_RULES(X)                                                                  \
  X(UndefinedSymbol, "undefined-symbol", Error, Free,                                            \
    "a reference to a symbol that no document defines")                                         \
  X(DuplicateSymbol, "duplicate-symbol", Error, Free,                                            \
    "a symbol defined twice; the first definition counts")                                       \
  X(NameCollision, "name-collision", Error, Free,                                                \
    "two names that differ as written but are one symbol after the cut to ten characters")      \
  X(DuplicateOutput, "duplicate-output", Error, Fixed,                                           \
    "two documents whose copies have one output name; the second overwrites the first")          \
  X(OverwritesDocument, "overwrites-document", Error, Fixed,                                     \
    "a document's copy that would overwrite a document of the book, or itself")                  \
  X(RefusedRun, "refused-run", Error, Fixed,                                                     \
    "a book that kelvidor refuses before it writes anything, such as a listing that is an "      \
    "input")                                                                                     \
  X(UnreadableFile, "unreadable-file", Error, Fixed,                                             \
    "a control file, document or configuration that cannot be read")                             \
  X(ControlFile, "control-file", Error, Fixed, "a control file line that names no document")     \
  X(Configuration, "configuration", Error, Fixed, "a configuration file that kelvidor refuses")  \
  X(NoRoom, "no-room", Error, Free,                                                              \
    "a symbol that does not fit the symbol table; it stays undefined")                           \
  X(UnusedSymbol, "unused-symbol", Warning, Free, "a symbol defined and never referenced")       \
  X(LongName, "long-name", Warning, Free, "a name longer than ten characters; it is cut")        \
  X(LostBlank, "lost-blank", Warning, Free,                                                      \
    "lead-in characters followed by blanks and no command; the blanks are lost from the copy")   \
  X(EmptyReference, "empty-reference", Warning, Free,                                            \
    "a reference marker with no name after it: the marker is lost and nothing takes its "        \
    "place")                                                                                     \
  X(DroppedName, "dropped-name", Warning, Free,                                                  \
    "a name after a marker that a form feed or the end of the document drops")                   \
  X(Utf8Byte, "utf8-byte", Warning, Free,                                                        \
    "a byte of a UTF-8 character that counts as a marker or line-end character by its low "      \
    "seven bits")                                                                                \
  X(LostEntry, "lost-entry", Warning, Free,                                                      \
    "a heading or caption whose entry a later marker, reference or stray lead-in removes from "  \
    "its listing")                                                                               \
  X(MergedEntry, "merged-entry", Warning, Free,                                                  \
    "a heading or caption whose entry takes in the lines after it")                              \
  X(HeadingAsText, "heading-as-text", Warning, Free,                                             \
    "a heading marker with no level digit 1 to 9, left in the copy as text")                     \
  X(CutName, "cut-name", Warning, Free,                                                          \
    "a '-' or '_' after ten characters of a name, which ends the name and stays in the text")    \
  X(NumberTooLarge, "number-too-large", Warning, Free,                                           \
    "a roman or alphabetic level number above 99, which kelvidor writes in decimal")            \
  X(LevelSkip, "level-skip", Warning, Free, "a heading that skips a level; its number shows a 0") \
  X(NumberWrap, "number-wrap", Warning, Free,                                                    \
    "a heading counter, page, figure or table number passing 32767; it wraps")                   \
  X(ForwardReference, "forward-reference", Note, Free,                                           \
    "a reference to a symbol defined later, which makes kelvidor process its document twice")

// One kind of finding: its code (the bracketed code of the text form, "code" of
// --format json and SARIF's ruleId), how grave it is by default, whether that can be
// changed, and the line that --help-rule, the guide and SARIF's rule list show.
struct Rule {
  std::size_t index;  // its place in kRules
  std::string_view code;
  Severity severity;
  Control control;
  std::string_view summary;
};

namespace rules {
enum class Id : std::size_t {
#define KELVIDOR_CHECK_RULE_ID(name, code, severity, control, summary) name,
  KELVIDOR_CHECK_RULES(KELVIDOR_CHECK_RULE_ID)
#undef KELVIDOR_CHECK_RULE_ID
      Count
};
}  // namespace rules

inline constexpr std::size_t kRuleCount = static_cast<std::size_t>(rules::Id::Count);

inline constexpr std::array<Rule, kRuleCount> kRules = {{
#define KELVIDOR_CHECK_RULE_ENTRY(name, code, severity, control, summary) \
  {static_cast<std::size_t>(rules::Id::name), code, Severity::severity, Control::control, summary},
    KELVIDOR_CHECK_RULES(KELVIDOR_CHECK_RULE_ENTRY)
#undef KELVIDOR_CHECK_RULE_ENTRY
}};

// rules::kUndefinedSymbol and so on: the rules by name, for the code that finds them.
namespace rules {
#define KELVIDOR_CHECK_RULE_CONSTANT(name, code, severity, control, summary) \
  inline constexpr const Rule& k##name = kRules[static_cast<std::size_t>(Id::name)];
KELVIDOR_CHECK_RULES(KELVIDOR_CHECK_RULE_CONSTANT)
#undef KELVIDOR_CHECK_RULE_CONSTANT
}  // namespace rules

// The rule with `code`, if there is one.
const Rule* find_rule(std::string_view code);

// "error", "warning" or "note", as the text and JSON formats write them.
std::string_view severity_name(Severity severity);

// The rule's page (docs/rules/CODE.md as it stood at build time): what it finds, why
// it matters, how to fix or silence it.
std::string_view rule_page(const Rule& rule);

// Where the rule's page is read: the page as the package installs it.
std::string rule_help_uri(const Rule& rule);

// The page's first paragraph after its title: the rule's full description.
std::string_view rule_description(const Rule& rule);

}  // namespace kelvidor::check
