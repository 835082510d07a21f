#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "diagnostic.hpp"
#include "report.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor::check {

struct CheckOptions {
  std::string control_file;
  std::string config_file = "VRX.CFG";
  // Bytes 0x80 to 0xFF are text, as under kelvidor's UTF-8/E.
  bool utf8 = false;
  // Which findings to keep besides the errors: a check that shows no warning need
  // not hold one for every symbol of the book.
  bool warnings = true;
  bool notes = true;
  // The symbol table's room, as kelvidor has it; tests make it small.
  std::size_t symbol_capacity = kSymbolPoolCapacity;
};

struct CheckResult {
  // Everything found, in the order of the book: the control file, then each document
  // by line and column. Every severity is the rule's own.
  std::vector<Diagnostic> diagnostics;
  Summary summary;
};

// Reads the book as kelvidor does (control file, configuration, every document with
// the same scanner, symbol table and passes) and writes no file.
CheckResult check_book(const CheckOptions& options);

}  // namespace kelvidor::check
