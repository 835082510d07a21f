#include "symbols/symbol_references.hpp"

#include <charconv>

#include "common/messages.hpp"

namespace kelvidor {

namespace {

void write_decimal(ByteSink& out, std::int16_t value) {
  char text[8];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  for (const char* c = text; c != end; ++c) out.put(static_cast<unsigned char>(*c));
}

}  // namespace

bool reference_symbol(const SymbolTable& table, const char* name, bool number_reference,
                      ByteSink& out) {
  const SymbolNode* node = table.find_symbol(name);
  if (node == nullptr) return false;
  if (number_reference) {
    write_symbol_number(out, *node);
  } else {
    write_symbol_page(out, *node);
  }
  return true;
}

std::string undefined_symbol_message(const char* name, const std::string& file_name) {
  return format_message(messages::kUndefinedSymbol, name, file_name.c_str());
}

void write_symbol_number(ByteSink& out, const SymbolNode& node) {
  const unsigned char letter = node.kind & static_cast<unsigned char>(~kListingMark);
  const unsigned char separator = letter == 'F' || letter == 'T' ? '-' : '.';
  write_decimal(out, node.numbers[0]);
  for (int i = 1; i < 9 && node.numbers[i] != 0; ++i) {
    out.put(separator);
    write_decimal(out, node.numbers[i]);
  }
}

void write_symbol_page(ByteSink& out, const SymbolNode& node) {
  write_decimal(out, node.page_major);
  if (node.page_minor != 0) {
    out.put(static_cast<unsigned char>('-'));
    write_decimal(out, node.page_minor);
  }
}

}  // namespace kelvidor
