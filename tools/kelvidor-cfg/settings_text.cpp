/*
 * Turns stored bytes into TOML strings and back, taking each byte as the character of the same
 * code. Writing escapes whatever is not printable ASCII, so the text it makes is plain ASCII;
 * reading decodes UTF-8 and turns down characters that fit no byte. The functions share no state,
 * and a string that cannot be converted comes back as a reason, not as an exception.
 */
#include "settings_text.hpp"

#include <cctype>
#include <charconv>

namespace kelvidor::cfg {

namespace {

// The value in upper-case hexadecimal, at least `width` digits.
std::string hex(std::uint32_t value, std::size_t width) {
  // Eight digits hold any 32-bit value, so to_chars cannot run out of room. It writes no
  // terminator, hence the string ends at result.ptr.
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, 16);
  std::string text(digits, result.ptr);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::string(text.size() < width ? width - text.size() : 0, '0') + text;
}

}  // namespace

std::string quote_bytes(std::string_view bytes) {
  std::string out = "\"";
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // In these cases `continue` moves on to the next byte of the loop; `break` only leaves the
    // switch, for the range test below.
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\r':
        out += "\\r";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c >= 0x7F) {
      out += "\\u" + hex(c, 4);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string quote_char(unsigned char c) {
  return c == 0 ? "\"\"" : quote_bytes(std::string(1, static_cast<char>(c)));
}

std::string printable(unsigned char c) {
  if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  return "0x" + hex(c, 2);
}

BytesOfString bytes_of_string(std::string_view utf8, std::string_view what) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::uint32_t code = lead;
    std::size_t length = 1;
    if (lead >= 0xF0) {
      code = lead & 0x07U;
      length = 4;
    } else if (lead >= 0xE0) {
      code = lead & 0x0FU;
      length = 3;
    } else if (lead >= 0xC0) {
      code = lead & 0x1FU;
      length = 2;
    }
    // Each further byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9. The size test
    // keeps a sequence cut short from reading past the end.
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      code = (code << 6U) | (static_cast<unsigned char>(utf8[i + k]) & 0x3FU);
    }
    i += length;
    if (code > 0xFF) {
      return {std::nullopt, std::string(what) + " holds the character U+" + hex(code, 4) +
                                ", which is not a single byte (U+0000 to U+00FF)"};
    }
    if (code == 0) return {std::nullopt, std::string(what) + " cannot hold a 0 byte"};
    bytes.push_back(static_cast<char>(code));
  }
  return {bytes, ""};
}

}  // namespace kelvidor::cfg
