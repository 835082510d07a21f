#pragma once

#include "symbols/symbol_table.hpp"

namespace kelvidor {

// Creates the file named by state.SymbolListingName and writes one line per marked
// symbol in table order. Throws FatalError when it cannot be opened or written.
void write_symbol_listing(const RunState& state, const SymbolTable& table);

}  // namespace kelvidor
