#pragma once

#include "common/byte_sink.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor {

// Writes the number (number_reference) or the page of the named symbol to `out`, the
// document output; false, writing nothing, when the name is not defined (yet).
bool reference_symbol(const SymbolTable& table, const char* name, bool number_reference,
                      ByteSink& out);

// The message for a reference whose symbol is still undefined in pass 2.
std::string undefined_symbol_message(const char* name, const std::string& file_name);

// "." between the values of a heading's number, "-" for figures and tables; stops at
// the first zero after index 0.
void write_symbol_number(ByteSink& out, const SymbolNode& node);

// page_major, then "-" and page_minor when it is not 0.
void write_symbol_page(ByteSink& out, const SymbolNode& node);

}  // namespace kelvidor
