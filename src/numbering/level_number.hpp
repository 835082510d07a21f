#pragma once

#include <cstdint>

#include "base/console.hpp"
#include "base/fixed_text.hpp"
#include "config/config_block.hpp"

namespace kelvidor {

// The text of a level number: at most six characters of a signed 16-bit value, or
// a roman or alphabetic text of at most eight.
using LevelText = FixedText<12>;

// The text of `value` in `style`. A value above 99 in a roman or alpha style prints
// the non-fatal "too large" message to `console` and gives the decimal text, as do
// negative values and style bytes without a meaning (silently).
LevelText format_level_number(std::int16_t value, NumberStyle style, Console& console);

// The same text without the message.
LevelText level_number_text(std::int16_t value, NumberStyle style);

// The message of a value above 99 in a roman or alpha style: prints it, and is true,
// when `style` is one of them.
bool print_too_large(std::int16_t value, NumberStyle style, Console& console);

// Only the message of format_level_number: prints it, and is true, when `value` is
// above 99 in a roman or alpha style. Most values are small, and need no more look.
inline bool report_too_large(std::int16_t value, NumberStyle style, Console& console) {
  return value > 99 && print_too_large(value, style, console);
}

// The constant tables for 0 to 99.
extern const char* const kRomanTable[100];
extern const char* const kAlphaTable[100];

}  // namespace kelvidor
