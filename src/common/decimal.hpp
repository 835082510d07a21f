#pragma once

#include <charconv>
#include <cstddef>

#include "common/fixed_text.hpp"

namespace kelvidor {

// The signed decimal text of an int: at most eleven characters.
using DecimalText = FixedText<12>;

inline DecimalText decimal_text(int value) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return DecimalText(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

}  // namespace kelvidor
