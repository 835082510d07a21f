#pragma once

#include <string>

#include "base/output_files.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor {

// Creates the file `name` (through `outputs` when given) and writes one line per marked
// symbol in table order. Throws FatalError when it cannot be created or written.
void write_symbol_listing(const std::string& name, const SymbolTable& table,
                          OutputFiles* outputs = nullptr);

}  // namespace kelvidor
