#pragma once

// The byte layout of the records inside the configuration file, and the readers and
// writers of one field. Where each field of the block stands is in the table of
// configuration fields (config_fields.hpp); the records it holds are laid out here.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvidor::layout {

// One field of a record: its name in the settings, where it stands, how long it is.
struct Field {
  std::string_view name;
  std::size_t offset;  // from the start of the record
  std::size_t size;
};

// AttributeEntry, 22 bytes.
inline constexpr std::size_t kAttributeEntrySize = 22;
inline constexpr Field kCode{"code", 0, 1};
inline constexpr Field kOnSequence{"on_sequence", 1, 10};
inline constexpr Field kOffSequence{"off_sequence", 11, 11};

// AttributeSet, 16 bytes: room for the resolved references, then the code letters.
inline constexpr std::size_t kAttributeSetSize = 16;
inline constexpr Field kCodes{"codes", 10, 6};

// LevelStyle, 2 bytes.
inline constexpr std::size_t kLevelStyleSize = 2;
inline constexpr Field kSeparator{"separator", 0, 1};
inline constexpr Field kStyle{"style", 1, 1};

static_assert(kOffSequence.offset + kOffSequence.size == kAttributeEntrySize);
static_assert(kCodes.offset + kCodes.size == kAttributeSetSize);
static_assert(kStyle.offset + kStyle.size == kLevelStyleSize);

// The bytes nothing in the program reads, as offset and size in the block.
struct Gap {
  std::size_t offset;
  std::size_t size;
};
inline constexpr Gap kUnreadGaps[] = {{0, 2}, {700, 48}, {786, 20}, {1109, 1}};

// The signature is compared up to and including its 0 byte; the rest of its field is
// never read.
inline constexpr std::size_t kSignatureCompared = 22;

// Readers of one field at `at`.
inline std::int16_t read_int16(std::span<const unsigned char> bytes, std::size_t at) {
  const auto low = static_cast<unsigned>(bytes[at]);
  const auto high = static_cast<unsigned>(bytes[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8U)));
}

// A text ends at its first 0 byte or at the end of its field.
inline std::string read_text(std::span<const unsigned char> bytes, std::size_t at,
                             std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char byte = bytes[at + i];
    if (byte == 0) break;
    text.push_back(static_cast<char>(byte));
  }
  return text;
}

// Writers of one field at `at`. A text longer than the field is cut to the field; one
// that fills the field has no 0 byte, which the readers allow.
inline void write_int16(std::span<unsigned char> bytes, std::size_t at, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  bytes[at] = static_cast<unsigned char>(bits & 0xFFU);
  bytes[at + 1] = static_cast<unsigned char>(bits >> 8U);
}

inline void write_text(std::span<unsigned char> bytes, std::size_t at, std::size_t size,
                       std::string_view text) {
  for (std::size_t i = 0; i < size; ++i) {
    bytes[at + i] = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  }
}

}  // namespace kelvidor::layout
