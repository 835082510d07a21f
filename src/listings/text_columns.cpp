#include "listings/text_columns.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>

namespace kelvidor {

namespace {

// Code points that are not assigned yet but are East Asian Wide all the same: the
// ideograph blocks, whose future characters are wide. The character data gives an
// unassigned code point one column, so these take their width from here.
struct CodePointRange {
  std::int32_t first;
  std::int32_t last;
};
constexpr std::array<CodePointRange, 5> kWideWhenUnassigned{{
    {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},
    {0xF900, 0xFAFF},
    {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
}};

bool wide_when_unassigned(std::int32_t code_point) {
  return std::any_of(kWideWhenUnassigned.begin(), kWideWhenUnassigned.end(),
                     [&](const CodePointRange& range) {
                       return code_point >= range.first && code_point <= range.last;
                     });
}

// The next character of a text: its columns and its bytes.
struct Character {
  int columns;
  std::size_t bytes;
};

Character next_character(std::string_view text, std::size_t at) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at);
  if (bytes[0] < 0x80) return {1, 1};
  utf8proc_int32_t code_point = 0;
  const utf8proc_ssize_t length =
      utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - at), &code_point);
  if (length <= 0) return {1, 1};
  return {character_columns(code_point), static_cast<std::size_t>(length)};
}

// The bytes a UTF-8 sequence begun by this byte has, or 0 for a byte that begins none.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether the byte after this lead byte keeps the sequence free of overlong forms,
// surrogates and code points past U+10FFFF.
bool second_byte_allowed(unsigned char lead, unsigned char second) {
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  return second >= low && second <= high;
}

}  // namespace

int character_columns(std::int32_t code_point) {
  const utf8proc_category_t category = utf8proc_category(code_point);
  if (category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_ME ||
      category == UTF8PROC_CATEGORY_CF) {
    return 0;
  }
  // The character data's width is 2 exactly for the Wide and Fullwidth characters
  // but the marks among them, which are 0 above; it also gives 0 to controls and
  // separators, which take a column here.
  if (utf8proc_charwidth(code_point) == 2) return 2;
  if (category == UTF8PROC_CATEGORY_CN && wide_when_unassigned(code_point)) return 2;
  return 1;
}

ColumnFit fit_columns(std::string_view text, int room, TextColumns columns) {
  if (columns == TextColumns::Bytes) {
    const int fitting = std::min(static_cast<int>(text.size()), std::max(room, 0));
    return {static_cast<std::size_t>(fitting), fitting};
  }
  ColumnFit fit;
  while (fit.bytes < text.size()) {
    const Character character = next_character(text, fit.bytes);
    if (fit.columns + character.columns > room) break;
    fit.columns += character.columns;
    fit.bytes += character.bytes;
  }
  return fit;
}

int text_columns(std::string_view text, TextColumns columns) {
  if (columns == TextColumns::Bytes) return static_cast<int>(text.size());
  int total = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Character character = next_character(text, at);
    total += character.columns;
    at += character.bytes;
  }
  return total;
}

std::string_view without_cut_character(std::string_view text) {
  // A cut character leaves its lead byte and fewer continuation bytes than it needs,
  // at most three bytes from the end.
  for (std::size_t tail = 1; tail <= std::min<std::size_t>(3, text.size()); ++tail) {
    const std::size_t start = text.size() - tail;
    const auto lead = static_cast<unsigned char>(text[start]);
    if (lead >= 0x80 && lead <= 0xBF) continue;
    const std::size_t length = sequence_length(lead);
    // The bytes after it are continuation bytes, or the loop would not have come here.
    if (length <= tail) return text;
    if (tail >= 2 && !second_byte_allowed(lead, static_cast<unsigned char>(text[start + 1]))) {
      return text;
    }
    return text.substr(0, start);
  }
  return text;
}

const char* unicode_version() { return utf8proc_unicode_version(); }

}  // namespace kelvidor
