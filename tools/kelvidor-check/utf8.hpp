#pragma once

#include <cstddef>
#include <span>

namespace kelvidor::check {

// True when the byte at `at` belongs to a well-formed UTF-8 character of two to four
// bytes (no overlong form, no surrogate, nothing above U+10FFFF): a text in UTF-8,
// not one in an 8-bit code page, whose bytes 0x80 to 0xFF are meant as they are.
bool in_utf8_character(std::span<const unsigned char> bytes, std::size_t at);

}  // namespace kelvidor::check
