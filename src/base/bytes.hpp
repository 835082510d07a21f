#pragma once

namespace kelvidor {

// The control bytes the program acts on, by name.
inline constexpr unsigned char kTab = 0x09;
inline constexpr unsigned char kLineFeed = 0x0A;
inline constexpr unsigned char kVerticalTab = 0x0B;
inline constexpr unsigned char kFormFeed = 0x0C;
inline constexpr unsigned char kCarriageReturn = 0x0D;
// Ends a text file read with the old text-mode rules.
inline constexpr unsigned char kEndOfFileByte = 0x1A;
inline constexpr unsigned char kBlank = 0x20;

// A byte is judged by its low seven bits (its decision character) and written whole.
inline constexpr unsigned char kDecisionBits = 0x7F;
inline constexpr unsigned char kTopBit = 0x80;

constexpr unsigned char decision_character(unsigned char byte) {
  return static_cast<unsigned char>(byte & kDecisionBits);
}

}  // namespace kelvidor
