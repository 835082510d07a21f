#pragma once

#include <string>

#include "symbols/symbol_table.hpp"

namespace kelvidor {

// Creates the file `name` and writes one line per marked symbol in table order.
// Throws FatalError when it cannot be created or written.
void write_symbol_listing(const std::string& name, const SymbolTable& table);

}  // namespace kelvidor
