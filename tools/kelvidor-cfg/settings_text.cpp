#include "settings_text.hpp"

#include <cstdio>

namespace kelvidor::cfg {

namespace {

std::string hex(const char* format, std::uint32_t value) {
  char text[16];
  (void)std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string quote_bytes(std::string_view bytes) {
  std::string out = "\"";
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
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
      out += hex("\\u%04X", c);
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
  return hex("0x%02X", c);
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
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      code = (code << 6U) | (static_cast<unsigned char>(utf8[i + k]) & 0x3FU);
    }
    i += length;
    if (code > 0xFF) {
      return {std::nullopt, std::string(what) + " holds the character " + hex("U+%04X", code) +
                                ", which is not a single byte (U+0000 to U+00FF)"};
    }
    if (code == 0) return {std::nullopt, std::string(what) + " cannot hold a 0 byte"};
    bytes.push_back(static_cast<char>(code));
  }
  return {bytes, ""};
}

}  // namespace kelvidor::cfg
