#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "config/config_block.hpp"
#include "document/marker_scanner.hpp"
#include "document/run_state.hpp"
#include "document/scan_observer.hpp"
#include "numbering/numbering.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor::lsp {

// A heading or a figure or table caption, as one scan of the book found it. Offsets
// are bytes of its document.
struct Target {
  std::uint64_t marker = 0;      // the first lead-in character
  std::uint64_t name_start = 0;  // the name after the level digit or command ...
  std::uint64_t name_end = 0;    // ... and the byte after it; equal when none
  SymbolKind kind = SymbolKind::Heading;
  int level = 0;            // 1 to 9 for a heading, 0 for a caption
  bool toc = false;         // a "#" heading, which the table of contents lists
  std::string key;          // the name as the symbol table has it; empty when none
  std::string written;      // the name as it stands in the document
  Numbering numbering;      // where the numbering stood once the marker had counted
  std::string title;        // the heading's or caption's text, as its listing entry has it
};

// A "?" or "P" reference marker, with or without a name after it.
struct Reference {
  std::uint64_t marker = 0;
  std::uint64_t name_start = 0;
  std::uint64_t name_end = 0;
  bool number = true;  // "?": the number; "P": the page
  std::string key;
  std::string written;
};

// What one scan found in one document, in the order of its bytes.
struct DocumentIndex {
  std::vector<Target> targets;
  std::vector<Reference> references;
};

// Listens to the scan of one document beside the checker and records its headings,
// captions and references with the numbers the scan gave them.
class IndexObserver final : public ScanObserver {
 public:
  // `text_rule`: the scan is under TEXT/E.
  IndexObserver(DocumentIndex& index, const RunState& state, const MarkerScanner& scanner,
                std::span<const unsigned char> bytes, bool text_rule)
      : index_(index), state_(state), scanner_(scanner), bytes_(bytes), text_rule_(text_rule) {}

  void marker_started(std::uint64_t offset) override;
  void marker_refused(std::uint64_t offset, int held) override;
  void command(std::uint64_t offset, unsigned char c) override;
  void heading(std::uint64_t offset, int level) override;
  void symbol_name(std::uint64_t offset, const char* name, bool definition) override;
  void line_closed(std::uint64_t offset) override;

  // The end of the document: what is still open ends here.
  void finish();

 private:
  std::string written(std::uint64_t from, std::uint64_t to) const;
  // A command ends the heading or caption line before it, and a reference without a
  // name is complete once anything follows it.
  void end_line(bool with_capture);
  void end_reference();

  DocumentIndex& index_;
  const RunState& state_;
  const MarkerScanner& scanner_;
  std::span<const unsigned char> bytes_;
  bool text_rule_;
  std::uint64_t marker_ = 0;
  bool target_open_ = false;
  bool reference_open_ = false;
};

// Text of the values kelvidor writes: what "?" writes for `target`, what "P" writes,
// and the number the heading or caption itself shows in the copy ("II.1.",
// "Figure 2-1").
std::string reference_number(const Target& target, const ConfigBlock& config);
std::string reference_page(const Target& target, const ConfigBlock& config);
std::string shown_number(const Target& target, const ConfigBlock& config);

}  // namespace kelvidor::lsp
