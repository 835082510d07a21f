#pragma once

#include <charconv>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/fixed_text.hpp"

namespace kelvidor {

// The signed decimal text of an int: at most eleven characters.
using DecimalText = FixedText<12>;

inline DecimalText decimal_text(int value) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return DecimalText(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

// One value for a conversion of a format: a number (for %d, or %c for the byte it
// holds) or a text (for %s).
class FormatValue {
 public:
  FormatValue(int number) : number_(number) {}
  FormatValue(char c) : number_(static_cast<unsigned char>(c)) {}
  FormatValue(unsigned char c) : number_(c) {}
  FormatValue(std::string_view text) : is_text_(true), text_(text) {}
  FormatValue(const char* text) : is_text_(true), text_(text) {}
  FormatValue(const std::string& text) : is_text_(true), text_(text) {}

  bool is_text() const { return is_text_; }
  int number() const { return number_; }
  std::string_view text() const { return text_; }

 private:
  bool is_text_ = false;
  int number_ = 0;
  std::string_view text_;
};

// The printf conversions the program's texts use: %s, %d and %c, each with an
// optional "-" (left-justify) and a field width, and "%%" for a per cent sign. The
// values are taken in order, and as with printf values left over are ignored (so one
// call can serve formats that name a file and those that also give the reason). A
// conversion without a value or of the other kind, or one not in this list, throws
// std::logic_error: a fault of the program, which its tests meet at once.
std::string format_text(std::string_view format, std::initializer_list<FormatValue> values);

// The text of a message of messages.hpp (or any such format) with its values.
template <class... Values>
std::string format_message(std::string_view format, const Values&... values) {
  return format_text(format, {FormatValue(values)...});
}

}  // namespace kelvidor
