#pragma once

#include <string_view>

#include "config/config_block.hpp"
#include "document/document_streams.hpp"
#include "document/run_state.hpp"
#include "document/scan_events.hpp"
#include "listings/toc.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor {

// The one place where the events of a scan take effect on the run (I1 of
// docs/design.md): the numbering, the listings, the symbols, the messages they print,
// and the mark of a document for pass 2. It takes them as the scanner reports them,
// so that the number text the scanner writes next reads the numbering just moved, or
// from a recording replayed in the order of the book.
class ScanEffects final : public ScanEvents {
 public:
  // Pass 1 numbers, defines the names, writes the listing entries and marks a
  // document that refers to a name not defined yet. A copy (pass 2, or a copy or a
  // part of one written on a thread) only numbers, as its bytes need it, and reports
  // a name that stays undefined.
  enum class Role { Pass1, Copy };

  // The role is the state's pass. `marked`: the streams writing the document's copy
  // as pass 1 scans it, told when the document turns out to need pass 2.
  ScanEffects(RunState& state, const ConfigBlock& config, SymbolTable& symbols, Listings& listings,
              DocumentStreams* marked = nullptr);

  void pages(int count) override;
  void heading(int level) override;
  void caption(bool figure) override;
  void chapter() override;
  void entry(Entry listing, std::string_view text) override;
  void define(SymbolKind kind, const char* name) override;
  const SymbolNode* reference(const char* name) override;

 private:
  RunState& state_;
  const ConfigBlock& config_;
  SymbolTable& symbols_;
  Listings& listings_;
  DocumentStreams* marked_;
  Role role_;
};

}  // namespace kelvidor
