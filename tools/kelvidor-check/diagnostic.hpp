#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rules.hpp"

namespace kelvidor::check {

// Where a finding stands: a file, and in it a 1-based line and byte column. Line 0
// stands for the file as a whole (one that cannot be read, say).
struct Location {
  std::string file;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

// A second place that belongs to a finding, such as the first definition of a symbol
// defined twice.
struct Note {
  Location location;
  std::string message;
};

struct Diagnostic {
  const Rule* rule = nullptr;
  Severity severity = Severity::Error;  // the rule's, or Error for a warning under --werror
  Location location;
  std::string message;
  std::string symbol;  // the name as it stands in the document; empty when none
  std::vector<Note> notes;
};

}  // namespace kelvidor::check
