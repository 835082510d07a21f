#pragma once

#include "common/byte_sink.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor {

// Writes the symbol's number or page (by state.marker.number_reference) to out. Not
// found: in pass 1 the current file record gets status 2; in pass 2 the "Undefined
// symbol" message is printed. `out` is the document output.
void reference_symbol(RunState& state, const SymbolTable& table, ByteSink& out, const char* name);

// "." between the values of a heading's number, "-" for figures and tables; stops at
// the first zero after index 0.
void write_symbol_number(ByteSink& out, const SymbolNode& node);

// page_major, then "-" and page_minor when it is not 0.
void write_symbol_page(ByteSink& out, const SymbolNode& node);

}  // namespace kelvidor
