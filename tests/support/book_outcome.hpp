#pragma once

// Runs a whole book through one of the two ways of running its passes and gathers
// everything the run leaves behind, so that the two can be compared byte for byte.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "base/byte_sink.hpp"
#include "base/console.hpp"
#include "base/fatal_error.hpp"
#include "base/output_files.hpp"
#include "config/config_block.hpp"
#include "document/marker_scanner.hpp"
#include "document/run_state.hpp"
#include "engine/book_passes.hpp"
#include "listings/toc.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor::test_support {

struct BookOutcome {
  std::string console;
  std::string toc;
  std::string figures;
  std::string tables;
  std::vector<std::string> copies;  // each document's copy; "(none)" when there is none
  std::string fatal;                // the message of a fatal error, or nothing
  bool operator==(const BookOutcome&) const = default;
};

// With threads 0 the sequential passes, otherwise run_book_passes with that many
// threads. The copies of an earlier run (regular files) are removed first, so that
// every run starts from the same files. With `outputs`, to which the copies have been
// added, they are written beside their places and put there at the end.
inline BookOutcome run_book(const std::vector<DocumentLine>& documents,
                            const ConfigBlock& config, ScanOptions scan, unsigned threads,
                            std::size_t symbol_room,
                            std::uint64_t part_size = kScanPartSize,
                            OutputFiles* outputs = nullptr) {
  for (const DocumentLine& document : documents) {
    std::error_code error;
    if (std::filesystem::is_regular_file(document.output_name, error)) {
      std::filesystem::remove(document.output_name, error);
    }
  }
  Console console = Console::capturing();
  RunState state(console);
  SymbolTable symbols(symbol_room);
  StringSink toc;
  StringSink figures;
  StringSink tables;
  Listings listings(toc, figures, tables,
                    scan.rule == ScanRule::Utf8 ? TextColumns::Utf8 : TextColumns::Bytes);
  const BookResources book{config, symbols, listings, scan, outputs};
  BookOutcome outcome;
  try {
    if (threads == 0) {
      run_sequential_passes(state, documents, book);
    } else {
      run_book_passes(state, documents, book, threads, part_size);
    }
    if (outputs != nullptr) outputs->put_in_place();
  } catch (const FatalError& error) {
    outcome.fatal = error.what();
  }
  outcome.console = console.captured();
  outcome.toc = toc.bytes;
  outcome.figures = figures.bytes;
  outcome.tables = tables.bytes;
  for (const DocumentLine& document : documents) {
    std::error_code error;
    std::ifstream in;
    if (std::filesystem::is_regular_file(document.output_name, error)) {
      in.open(document.output_name, std::ios::binary);
    }
    outcome.copies.push_back(in.is_open() ? std::string(std::istreambuf_iterator<char>(in), {})
                                          : std::string("(none)"));
  }
  return outcome;
}

}  // namespace kelvidor::test_support
