#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvidor {

inline constexpr std::size_t kConfigBlockSize = 1136;
inline constexpr char kConfigSignature[] = "Quorvalle Druminex Co";
inline constexpr std::size_t kLevelCount = 9;
inline constexpr std::size_t kAttributeTableLength = 15;
inline constexpr std::size_t kSetEntryCount = 5;  // attributes a set writes
inline constexpr std::size_t kSetCodeCount = 6;   // code letters a set holds

// One attribute that a set can name by its code letter.
struct AttributeEntry {
  unsigned char code = 0;    // 0 ends the table
  std::string on_sequence;   // at most 10 bytes, never a 0 byte
  std::string off_sequence;  // at most 11 bytes
  bool operator==(const AttributeEntry&) const = default;
};

inline constexpr std::int8_t kNoAttribute = -1;

// Up to five attributes written around a piece of text. `codes` come from the file;
// `entries` are filled by resolution with indices into attribute_table.
struct AttributeSet {
  std::array<std::int8_t, kSetEntryCount> entries{kNoAttribute, kNoAttribute, kNoAttribute,
                                                  kNoAttribute, kNoAttribute};
  std::array<unsigned char, kSetCodeCount> codes{};
  bool operator==(const AttributeSet&) const = default;
};

// A style byte of the file may hold any other value, which numbers in decimal.
enum class NumberStyle : std::int8_t {
  Decimal = 0,
  UpperRoman = 1,
  LowerRoman = 2,
  UpperAlpha = 3,
  LowerAlpha = 4,
};

struct LevelStyle {
  unsigned char separator = 0;               // 0 = none
  NumberStyle style = NumberStyle::Decimal;  // other values are possible in a file
  bool operator==(const LevelStyle&) const = default;
};

// The configuration, decoded field by field from the 1136-byte file. Texts hold the
// bytes before the first 0 byte of their field. Where each field stands in the file,
// its settings key, default and meaning are in the table of config_fields.hpp.
struct ConfigBlock {
  std::array<AttributeEntry, kAttributeTableLength> attribute_table{};
  std::array<AttributeSet, kLevelCount> toc_entry_attributes{};
  std::array<AttributeSet, kLevelCount> heading_attributes{};
  AttributeSet toc_page_heading_attributes;
  AttributeSet figure_list_page_heading_attributes;
  AttributeSet table_list_page_heading_attributes;
  AttributeSet figure_caption_attributes;
  AttributeSet table_caption_attributes;
  std::array<LevelStyle, kLevelCount> level_styles{};
  std::int16_t toc_depth = 0;
  std::int16_t toc_indent = 0;
  std::int16_t toc_full_number = 0;
  std::int16_t chapter_page_numbering = 0;  // on only when exactly 1
  std::int16_t figures_by_chapter = 0;      // on only when exactly 1
  std::int16_t tables_by_chapter = 0;       // on only when exactly 1
  std::int16_t toc_lines_per_page = 0;
  std::int16_t figure_list_lines_per_page = 0;
  std::int16_t table_list_lines_per_page = 0;
  std::int16_t toc_text_column = 0;
  unsigned char figure_number_suffix = 0;  // 0 = nothing
  unsigned char table_number_suffix = 0;
  std::string toc_page_heading;
  std::string figure_list_page_heading;
  std::string table_list_page_heading;
  std::string figure_label;
  std::string table_label;
  std::string line_end;
  unsigned char lead_in_1 = 0;
  unsigned char lead_in_2 = 0;  // 0 = one lead-in character
  unsigned char lead_in_3 = 0;  // 0 = at most two; counts only when lead_in_2 is set
  std::string signature;
  // Equal field by field, byte for byte; see same_meaning for what the program tells apart.
  bool operator==(const ConfigBlock&) const = default;
};

using ConfigBytes = std::array<unsigned char, kConfigBlockSize>;

// Decodes every field of a block; checks nothing and resolves nothing.
ConfigBlock decode_config_block(std::span<const unsigned char, kConfigBlockSize> bytes);

// The block bytes of a configuration: every field at its place, the signature written,
// and every byte that the program does not read set to 0.
ConfigBytes encode_config_block(const ConfigBlock& config);

// True when the signature field holds exactly the 21 characters and then a 0 byte.
bool has_config_signature(std::span<const unsigned char, kConfigBlockSize> bytes);

// The block at the start of a configuration file's bytes, once its size and signature
// are checked; `name` is the file's name for the messages. Bytes after the block are
// not looked at. Throws FatalError with the exact message when a check fails.
ConfigBytes check_config_bytes(std::string_view bytes, const std::string& name);

// Reads the first kConfigBlockSize bytes of the named file and checks them as
// check_config_bytes does. Throws FatalError with the exact message on every failure.
ConfigBytes read_config_file(const std::string& name);

// Checks, decodes and resolves a configuration file's bytes, exactly as the program
// loads it; throws FatalError with the exact message on every failure.
ConfigBlock parse_configuration(std::string_view bytes, const std::string& name);

// Reads the named file and parses its bytes.
ConfigBlock load_configuration(const std::string& name);

}  // namespace kelvidor
