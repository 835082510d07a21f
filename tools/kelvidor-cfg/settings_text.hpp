#pragma once

// Settings strings and the bytes they stand for. A settings text is a TOML string in
// which each character stands for the byte of the same code (U+0000 to U+00FF).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvidor::cfg {

// The settings names of the number styles, by their stored value 0 to 4.
inline constexpr std::array<std::string_view, 5> kStyleNames{
    "decimal", "upper_roman", "lower_roman", "upper_alpha", "lower_alpha"};

// TOML basic string for the bytes: controls, quotes, backslashes and bytes from 0x7F
// on are escaped.
std::string quote_bytes(std::string_view bytes);

// The string of one character, or "" for the byte 0.
std::string quote_char(unsigned char c);

// A byte as a person reads it in a message: 'x' for a printable one, else 0xNN.
std::string printable(unsigned char c);

// The bytes of a string as TOML hands it over (UTF-8), or why it has none: a character
// above U+00FF or the byte 0. `what` names the value in that reason.
struct BytesOfString {
  std::optional<std::string> bytes;
  std::string error;
};
BytesOfString bytes_of_string(std::string_view utf8, std::string_view what);

}  // namespace kelvidor::cfg
