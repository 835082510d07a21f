#pragma once

#include "base/byte_sink.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor {

// Writes the number (number_reference) or the page of the symbol at `node` to `out`,
// the document output, as a reference to it shows it.
void write_reference(ByteSink& out, const SymbolNode& node, bool number_reference);

// The message for a reference whose symbol is still undefined in pass 2.
std::string undefined_symbol_message(const char* name, const std::string& file_name);

// "." between the values of a heading's number, "-" for figures and tables; stops at
// the first zero after index 0.
void write_symbol_number(ByteSink& out, const SymbolNode& node);

// page_major, then "-" and page_minor when it is not 0.
void write_symbol_page(ByteSink& out, const SymbolNode& node);

}  // namespace kelvidor
