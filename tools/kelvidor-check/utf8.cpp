/*
 * Steps back from a byte to its possible lead byte, then checks the whole character that this lead
 * announces.
 */
#include "utf8.hpp"

namespace kelvidor::check {

bool in_utf8_character(std::span<const unsigned char> bytes, std::size_t at) {
  if (bytes[at] < 0x80) return false;
  std::size_t start = at;
  while (start > 0 && at - start < 3 && (bytes[start] & 0xC0) == 0x80) --start;
  const unsigned char lead = bytes[start];
  std::size_t length = 0;
  // Bounds for the second byte only; the narrower ones below shut out overlong forms, surrogates
  // and values above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return false;
  }
  // In D0 AE AE the last byte finds start 0 and length 2, so it lies outside.
  if (at >= start + length || start + length > bytes.size()) return false;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = bytes[start + i];
    const unsigned char min = i == 1 ? low : 0x80;
    const unsigned char max = i == 1 ? high : 0xBF;
    if (b < min || b > max) return false;
  }
  return true;
}

}  // namespace kelvidor::check
