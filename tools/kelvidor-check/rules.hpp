#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvidor::check {

enum class Severity : std::uint8_t { Error, Warning, Note };

// One kind of finding: its code (the "code" of --format json and SARIF's ruleId), how
// grave it is, and the line that the manual, --help and SARIF's rule list show.
struct Rule {
  std::string_view code;
  Severity severity;
  std::string_view summary;
};

// Every finding kelvidor-check reports, in the order the manual lists them.
namespace rules {
inline constexpr Rule kUndefinedSymbol{"undefined-symbol", Severity::Error,
                                       "a reference to a symbol that no document defines"};
inline constexpr Rule kDuplicateSymbol{"duplicate-symbol", Severity::Error,
                                       "a symbol defined twice; the first definition counts"};
inline constexpr Rule kNameCollision{
    "name-collision", Severity::Error,
    "two names that differ as written but are one symbol after the cut to ten characters"};
inline constexpr Rule kDuplicateOutput{
    "duplicate-output", Severity::Error,
    "two documents whose copies have one output name; the second overwrites the first"};
inline constexpr Rule kOverwritesDocument{
    "overwrites-document", Severity::Error,
    "a document's copy that would overwrite a document of the book, or itself"};
inline constexpr Rule kRefusedRun{
    "refused-run", Severity::Error,
    "a book that kelvidor refuses before it writes anything, such as a listing that is an input"};
inline constexpr Rule kUnreadableFile{
    "unreadable-file", Severity::Error,
    "a control file, document or configuration that cannot be read"};
inline constexpr Rule kControlFile{"control-file", Severity::Error,
                                   "a control file line that names no document"};
inline constexpr Rule kConfiguration{"configuration", Severity::Error,
                                     "a configuration file that kelvidor refuses"};
inline constexpr Rule kNoRoom{"no-room", Severity::Error,
                              "a symbol that does not fit the symbol table; it stays undefined"};
inline constexpr Rule kUnusedSymbol{"unused-symbol", Severity::Warning,
                                    "a symbol defined and never referenced"};
inline constexpr Rule kLongName{"long-name", Severity::Warning,
                                "a name longer than ten characters; it is cut"};
inline constexpr Rule kLostBlank{
    "lost-blank", Severity::Warning,
    "lead-in characters followed by blanks and no command; the blanks are lost from the copy"};
inline constexpr Rule kEmptyReference{
    "empty-reference", Severity::Warning,
    "a reference marker with no name after it: the marker is lost and nothing takes its place"};
inline constexpr Rule kDroppedName{
    "dropped-name", Severity::Warning,
    "a name after a marker that a form feed or the end of the document drops"};
inline constexpr Rule kUtf8Byte{
    "utf8-byte", Severity::Warning,
    "a byte of a UTF-8 character that counts as a marker or line-end character by its low "
    "seven bits"};
inline constexpr Rule kLevelSkip{"level-skip", Severity::Warning,
                                 "a heading that skips a level; its number shows a 0"};
inline constexpr Rule kNumberWrap{
    "number-wrap", Severity::Warning,
    "a heading counter, page, figure or table number passing 32767; it wraps"};
inline constexpr Rule kForwardReference{
    "forward-reference", Severity::Note,
    "a reference to a symbol defined later, which makes kelvidor process its document twice"};
}  // namespace rules

inline constexpr std::array<const Rule*, 19> kRules = {
    &rules::kUndefinedSymbol,  &rules::kDuplicateSymbol,    &rules::kNameCollision,
    &rules::kDuplicateOutput,  &rules::kOverwritesDocument, &rules::kRefusedRun,
    &rules::kUnreadableFile,   &rules::kControlFile,        &rules::kConfiguration,
    &rules::kNoRoom,           &rules::kUnusedSymbol,       &rules::kLongName,
    &rules::kLostBlank,        &rules::kEmptyReference,     &rules::kDroppedName,
    &rules::kUtf8Byte,         &rules::kLevelSkip,          &rules::kNumberWrap,
    &rules::kForwardReference,
};

// "error", "warning" or "note", as the text and JSON formats write them.
std::string_view severity_name(Severity severity);

}  // namespace kelvidor::check
