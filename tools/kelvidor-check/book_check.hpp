#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_block.hpp"
#include "diagnostic.hpp"
#include "document/marker_scanner.hpp"
#include "document/run_state.hpp"
#include "document/scan_observer.hpp"
#include "report.hpp"
#include "rule_settings.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor::check {

// What a front end that holds the book open (an editor's server) adds to a check: the
// texts it holds in place of the files, and a look at each scan and at the symbols
// before they are dropped. Every call comes from the thread that runs the check, but
// document_text, which the threads that place the findings call as well.
class CheckListener {
 public:
  CheckListener() = default;
  CheckListener(const CheckListener&) = delete;
  CheckListener& operator=(const CheckListener&) = delete;
  virtual ~CheckListener() = default;

  // The bytes of document `name` to check in place of its file's, or nullopt for the
  // file. They stay valid until the check returns.
  virtual std::optional<std::span<const unsigned char>> document_text(const std::string& name) = 0;
  // An observer told of every marker of document `index` after the checker's own, or
  // nullptr; `state` and `scanner` are those of the scan, for the numbers and texts,
  // and `bytes` what it scans.
  virtual ScanObserver* scan_observer(std::size_t index, const RunState& state,
                                      const MarkerScanner& scanner,
                                      std::span<const unsigned char> bytes) = 0;
  // The scan of document `index` has ended, with its numbering as `state` holds it.
  virtual void document_scanned(std::size_t index, const RunState& state) = 0;
  // Every document is scanned: the book's symbols and its configuration.
  virtual void book_scanned(const SymbolTable& symbols, const ConfigBlock& config) = 0;
};

struct CheckOptions {
  std::string control_file;
  std::string config_file = "VRX.CFG";
  // Bytes 0x80 to 0xFF are text, as under kelvidor's UTF-8/E.
  bool utf8 = false;
  // What is no marker is text exactly as written, as under kelvidor's TEXT/E.
  bool text = false;
  // How a finding names the switch for that where the check runs: the command line's
  // option, or the language server's.
  std::string_view text_switch = "--text here";
  // What is reported of each rule, and what is left out.
  RuleSettings rules;
  // Only errors are kept: a check that shows no warning need not hold one for every
  // symbol of the book.
  bool errors_only = false;
  // The symbol table's room, as kelvidor has it; tests make it small.
  std::size_t symbol_capacity = kSymbolPoolCapacity;
  // Told of the check as it goes; nullptr: nobody.
  CheckListener* listener = nullptr;
};

struct CheckResult {
  // Everything found, in the order of the book: the control file, then each document
  // by line and column, each with the severity the settings give its rule.
  std::vector<Diagnostic> diagnostics;
  Summary summary;
  // The documents the control file lists, in its order.
  std::vector<std::string> documents;
};

// Reads the book as kelvidor does (control file, configuration, every document with
// the same scanner, symbol table and passes) and writes no file.
CheckResult check_book(const CheckOptions& options);

}  // namespace kelvidor::check
