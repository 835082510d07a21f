#include "symbols/symbol_references.hpp"

#include <fmt/format.h>

#include <string_view>

#include "base/messages.hpp"

namespace kelvidor {

namespace {

void put_decimal(ByteSink& out, int value) {
  const fmt::format_int digits(value);
  out.put(std::string_view(digits.data(), digits.size()));
}

}  // namespace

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
  put_decimal(out, node.numbers[0]);
  for (int i = 1; i < 9 && node.numbers[i] != 0; ++i) {
    out.put(separator);
    put_decimal(out, node.numbers[i]);
  }
}

void write_symbol_page(ByteSink& out, const SymbolNode& node) {
  put_decimal(out, node.page_major);
  if (node.page_minor != 0) {
    out.put(static_cast<unsigned char>('-'));
    put_decimal(out, node.page_minor);
  }
}

}  // namespace kelvidor
