#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "common/run_state.hpp"
#include "config/config_block.hpp"
#include "document/captured_text.hpp"
#include "document/symbol_names.hpp"
#include "listings/toc.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor {

// The listing a heading or caption line is entered in.
enum class Entry : unsigned char { Toc, Figure, Table };

// Where a full block of recorded events goes. hand_over takes the block's bytes and
// gives back an empty block of the same size to record into; it may wait for room,
// and may throw to end the scan.
class ScanEventSink {
 public:
  ScanEventSink() = default;
  ScanEventSink(const ScanEventSink&) = delete;
  ScanEventSink& operator=(const ScanEventSink&) = delete;
  virtual ~ScanEventSink() = default;

  virtual void hand_over(std::unique_ptr<unsigned char[]>& block, std::size_t size) = 0;
};

// What a scan in pass 1 does besides writing the copy, recorded instead of done: the
// pages, headings and captions that move the numbering, the listing entries, the
// definitions and references. A document can then be read ahead of pass 1 on a
// thread of its own, and pass 1 does what its scan would have done, in the order of
// the book, from the events alone (apply_scan_events; I1 of docs/design.md). An event is a few bytes in a
// block; a full block goes to the sink.
class ScanEventLog {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{64} << 10;

  explicit ScanEventLog(ScanEventSink& sink);

  // Pages are counted here and recorded with the next event.
  void count_pages(int count) { pages_ += static_cast<unsigned>(count); }
  void heading(int level);
  void caption(bool figure);
  void chapter();
  void entry(Entry listing, std::string_view text);
  void define(SymbolKind kind, std::string_view name);
  void reference(std::string_view name);
  // Hands over what is recorded; the log is empty after it.
  void finish();

 private:
  // Room for one event of `size` bytes after the pages counted so far; returns where
  // it goes.
  unsigned char* begin_event(std::size_t size);
  // An event that carries a text (an entry's, or a name).
  void text_event(unsigned char event, unsigned char detail, std::string_view text);

  ScanEventSink& sink_;
  std::unique_ptr<unsigned char[]> block_;
  std::size_t used_ = 0;
  unsigned pages_ = 0;  // modulo 2^16, like the page number they are added to
};

// What pass 1 does for a heading or caption line that ends, and for a name defined,
// alike when it scans and when it applies recorded events.
void write_listing_entry(Entry listing, std::string_view text, RunState& state,
                         const ConfigBlock& config, Listings& listings);
void define_pass_1_symbol(const char* name, SymbolKind kind, RunState& state,
                          const ConfigBlock& config, SymbolTable& symbols);

// Does what the events in `events` (whole ones, as a log handed them over) record, as
// pass 1's scan of the current document in `state` does it: the numbering, the
// listings, the symbols, the messages, and the mark of a document that refers
// forward.
void apply_scan_events(std::span<const unsigned char> events, RunState& state,
                       const ConfigBlock& config, SymbolTable& symbols, Listings& listings);

}  // namespace kelvidor
