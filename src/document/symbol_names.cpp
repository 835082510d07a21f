/*
 * Builds a symbol name byte by byte, folding letters to upper case, until a byte is refused.
 */
#include "document/symbol_names.hpp"

namespace kelvidor {

namespace {

// Plain ASCII ranges, so the locale has no say.
constexpr bool is_letter_or_digit(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool SymbolName::take(unsigned char c) {
  if (c == '-' || c == '_') {
    if (length_ == kLimit) return false;
    text_[length_++] = static_cast<char>(c);
    return true;
  }
  if (!is_letter_or_digit(c)) return false;
  // For example, 'a' (0x61) less 0x20 is 'A' (0x41).
  if (length_ < kLimit) text_[length_++] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  return true;
}

}  // namespace kelvidor
