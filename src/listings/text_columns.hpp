#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvidor {

// How the listings count the columns of a text they line up: a column for every
// byte, or, for UTF-8 text, the columns the characters take on a terminal.
enum class TextColumns { Bytes, Utf8 };

// The columns of one character of UTF-8 text: 0 for a mark that does not space
// (Mn, Me) or a format character (Cf), 2 for an East Asian Wide or Fullwidth
// character, else 1.
int character_columns(std::int32_t code_point);

// The longest start of a text, in whole characters, that fits a number of columns.
struct ColumnFit {
  std::size_t bytes = 0;
  int columns = 0;
};

// Under TextColumns::Utf8 a byte that starts no valid sequence (overlong, a
// surrogate, past U+10FFFF, cut short) is a character of one column by itself, as
// is every byte below 0x80. Characters that take no column are kept up to the first
// one that does not fit, so a mark stays with the letter it belongs to. Nothing fits
// a room of 0 or less but characters of no column.
ColumnFit fit_columns(std::string_view text, int room, TextColumns columns);

// The columns of the whole text.
int text_columns(std::string_view text, TextColumns columns);

// A text that was cut after a number of bytes without regard to its characters,
// without the start of a UTF-8 character that the cut left incomplete at its end.
std::string_view without_cut_character(std::string_view text);

// The Unicode version of the character data the columns follow.
const char* unicode_version();

}  // namespace kelvidor
