#include "symbols/symbol_references.hpp"

#include "base/format.hpp"
#include "base/messages.hpp"

namespace kelvidor {

void write_reference(ByteSink& out, const SymbolNode& node, bool number_reference) {
  if (number_reference) {
    write_symbol_number(out, node);
  } else {
    write_symbol_page(out, node);
  }
}

std::string undefined_symbol_message(const char* name, const std::string& file_name) {
  return format_message(messages::kUndefinedSymbol, name, file_name.c_str());
}

void write_symbol_number(ByteSink& out, const SymbolNode& node) {
  const unsigned char letter = node.kind & static_cast<unsigned char>(~kListingMark);
  const unsigned char separator = letter == 'F' || letter == 'T' ? '-' : '.';
  out.put(decimal_text(node.numbers[0]));
  for (int i = 1; i < 9 && node.numbers[i] != 0; ++i) {
    out.put(separator);
    out.put(decimal_text(node.numbers[i]));
  }
}

void write_symbol_page(ByteSink& out, const SymbolNode& node) {
  out.put(decimal_text(node.page_major));
  if (node.page_minor != 0) {
    out.put(static_cast<unsigned char>('-'));
    out.put(decimal_text(node.page_minor));
  }
}

}  // namespace kelvidor
