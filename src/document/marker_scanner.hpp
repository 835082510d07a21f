#pragma once

#include "common/run_state.hpp"
#include "config/config_block.hpp"
#include "document/document_streams.hpp"
#include "listings/toc.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor {

// Scanner states; the values are part of the design.
enum ScanState : int {
  ScanText = 0,
  ScanLeadIn1 = 1,
  ScanLeadIn2 = 2,
  ScanCommand = 9,
  ScanLevel = 10,
  ScanName = 11,
};

// The lead-in characters and, after "#" or "*", the command character of a marker
// that is still undecided.
struct HeldBytes {
  unsigned char bytes[4] = {};
  int count = 0;
};

// Carries one document from input to output and acts on its markers. The handlers
// take the decision character c (the byte's low seven bits) and the byte b, and
// return the next state.
class MarkerScanner {
 public:
  MarkerScanner(RunState& state, const ConfigBlock& config, DocumentStreams& streams,
                SymbolTable& symbols, Listings& listings)
      : state_(state), config_(config), streams_(streams), symbols_(symbols),
        listings_(listings) {}

  // Opens the document named in the state, scans every byte, closes it.
  void process_document();

  // Runs the scanner over bytes already opened in the streams (the loop of
  // process_document, without opening and closing); for tests and fuzzing.
  void scan_open_document();

  int handle_text(unsigned char c, unsigned char b);
  int handle_lead_in_1(unsigned char c, unsigned char b);
  int handle_lead_in_2(unsigned char c, unsigned char b);
  int handle_command(unsigned char c, unsigned char b);
  int handle_level_digit(unsigned char c, unsigned char b);
  int handle_name_character(unsigned char c, unsigned char b);
  void finish_line(unsigned char b);
  void write_held_bytes();

  const HeldBytes& held() const { return held_; }

 private:
  void hold(unsigned char b);
  void write_caption(bool figure);

  RunState& state_;
  const ConfigBlock& config_;
  DocumentStreams& streams_;
  SymbolTable& symbols_;
  Listings& listings_;
  HeldBytes held_;
};

}  // namespace kelvidor
