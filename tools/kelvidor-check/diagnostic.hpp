#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rules.hpp"

namespace kelvidor::check {

// Where a finding stands: a file, and in it a 1-based line and byte column, with the
// column just after the range on that line. Line 0 stands for the file as a whole
// (one that cannot be read, say). `line_text` is the document's line without its line
// end, for the text form and for fingerprints; empty outside documents.
struct Location {
  Location() = default;
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
  Location(std::string file_name, std::uint64_t line_number = 0, std::uint64_t first_column = 0,
           std::uint64_t past_column = 0, std::string text = "")
      : file(std::move(file_name)),
        line(line_number),
        column(first_column),
        end_column(past_column != 0 || first_column == 0 ? past_column : first_column + 1),
        line_text(std::move(text)) {}

  std::string file;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::uint64_t end_column = 0;  // past the range; column + 1 for a single byte
  std::string line_text;
};

// A second place that belongs to a finding, such as the first definition of a symbol
// defined twice.
struct Note {
  Location location;
  std::string message;
};

// A change to a document that settles a finding: the bytes [offset, offset + length)
// of the file replaced by `replacement` (at `location` in lines and columns). A safe
// one changes nothing but what the finding is about; --fix applies only those.
struct Fix {
  std::string description;
  Location location;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::string replacement;
  bool safe = true;
};

struct Diagnostic {
  const Rule* rule = nullptr;
  Severity severity = Severity::Error;  // the rule's, or as the controls set it
  Location location;
  std::string message;
  std::string symbol;  // the name as it stands in the document; empty when none
  std::vector<Note> notes;
  std::vector<Fix> fixes;
};

}  // namespace kelvidor::check
