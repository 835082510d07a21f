#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book_file.hpp"
#include "diagnostic.hpp"
#include "rule_settings.hpp"

namespace kelvidor::check {

// A byte of a document, for a place that is turned into a line and column only when
// a finding needs it: most books need few, and a clean book none.
struct Site {
  std::size_t document = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 1;  // the bytes the finding is about, on the offset's line
};

// A fix whose place is still a site.
struct PendingFix {
  Site site;
  std::string replacement;
  std::string description;
  bool safe = true;
};

// The place-holder in a message for the place of `Found::message_site`.
inline constexpr char kSiteMark = '\x01';

// A finding with what orders it: the control file first, then the documents in their
// order, each by line and column. Places in documents are sites until resolved.
struct Found {
  std::size_t rank = 0;  // 0: control file or configuration; 1 + i: document i
  Diagnostic diagnostic;
  std::optional<Site> site;
  std::vector<std::optional<Site>> note_sites;  // one per note
  std::optional<Site> message_site;
  std::vector<PendingFix> fixes;
};

// 'text': how findings quote names and files.
std::string in_quotes(std::string_view text);
// `text` with its letters a to z in upper case: names compared as the symbol table
// compares them.
std::string upper(std::string_view text);

// A finding of `rule`, with the rule's severity.
Diagnostic make_diagnostic(const Rule& rule, Location location, std::string message,
                           std::string symbol = "");

// The findings of one check, each with the severity the settings give its rule. Those
// not wanted (a rule turned off, a name for which unused-symbol is expected, anything
// but errors when only errors are shown) are not kept at all: a book can have a
// warning for every symbol.
class Findings {
 public:
  Findings(const RuleSettings& settings, bool errors_only)
      : settings_(settings), errors_only_(errors_only) {}

  // A finding in the control file or about a whole file; rank 0 sorts first.
  void add(std::size_t rank, Diagnostic diagnostic);
  // A finding at a byte of a document. The finding kept, or nullptr.
  Found* add_at(const Site& site, Diagnostic diagnostic);
  // A note at a byte of a document, to a finding that add_at kept (or nullptr).
  static void add_note(Found* found, const Site& site, std::string message);
  // A fix to a finding that add_at kept (or nullptr): `site` replaced by `replacement`.
  static void add_fix(Found* found, const Site& site, std::string replacement,
                      std::string description, bool safe);

  const std::vector<Found>& all() const { return found_; }

  // Turns the sites into lines and columns, reading each document named in
  // `documents` that has one again, through `open` (document index -> its bytes).
  void resolve(const std::vector<std::string>& documents,
               const std::function<BookFile(std::size_t)>& open);

  // Everything but what the settings ignore by place, in the order of the book.
  std::vector<Diagnostic> take_sorted();

 private:
  // Sets the severity the settings give the rule; false when not wanted.
  bool wanted(Diagnostic& diagnostic) const;

  const RuleSettings& settings_;
  bool errors_only_;
  std::vector<Found> found_;
};

}  // namespace kelvidor::check
