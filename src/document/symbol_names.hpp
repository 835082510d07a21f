#pragma once

#include <cstddef>
#include <string_view>

namespace kelvidor {

// The symbol name being read straight after a marker: letters, digits, "-" and "_".
// Ten characters are kept, letters in upper case, so names do not depend on case.
class SymbolName {
 public:
  static constexpr std::size_t kLimit = 10;

  void clear() { length_ = 0; }
  bool empty() const { return length_ == 0; }

  // Takes the decision character c if it belongs to the name: a letter or digit (kept
  // while there is room, read and dropped after the tenth) or a "-" or "_" (which ends
  // the name once ten characters are kept). False when c ends the name.
  bool take(unsigned char c) {
    if (c == '-' || c == '_') {
      if (length_ == kLimit) return false;
      text_[length_++] = static_cast<char>(c);
      return true;
    }
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    if (!upper && !lower && !(c >= '0' && c <= '9')) return false;
    if (length_ < kLimit) text_[length_++] = static_cast<char>(lower ? c - 0x20 : c);
    return true;
  }

  // The name, NUL-terminated.
  const char* c_str() {
    text_[length_] = '\0';
    return text_;
  }
  std::string_view view() const { return std::string_view(text_, length_); }

 private:
  char text_[kLimit + 1] = {};
  std::size_t length_ = 0;
};

}  // namespace kelvidor
