#pragma once

// The byte layout of the configuration file, defined once. The loader decodes with it
// and kelvidor-cfg encodes and dumps with it, so the two can never disagree.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvidor::layout {

enum class FieldType : unsigned char {
  Unread,          // bytes nothing depends on
  Int16,           // little-endian two's complement
  Int8,            // one signed byte
  Char,            // one byte, 0 = none
  Text,            // ends at the first 0 byte or at the end of the field
  Codes,           // attribute code letters, ended by the first 0 byte
  AttributeTable,  // AttributeEntry records
  AttributeSets,   // AttributeSet records
  AttributeSet,    // one AttributeSet
  LevelStyles,     // LevelStyle records
  Signature,       // the identifying text
};

struct Field {
  std::string_view name;
  std::size_t offset;  // from the start of the enclosing record
  std::size_t size;    // bytes of the whole field
  FieldType type;
  std::size_t count;  // records in an array field, else 1
};

// AttributeEntry, 22 bytes.
inline constexpr std::size_t kAttributeEntrySize = 22;
inline constexpr std::size_t kAttributeTableLength = 15;
inline constexpr Field kCode{"code", 0, 1, FieldType::Char, 1};
inline constexpr Field kOnSequence{"on_sequence", 1, 10, FieldType::Text, 1};
inline constexpr Field kOffSequence{"off_sequence", 11, 11, FieldType::Text, 1};

// AttributeSet, 16 bytes: room for the resolved references, then the code letters.
inline constexpr std::size_t kAttributeSetSize = 16;
inline constexpr std::size_t kSetEntryCount = 5;
inline constexpr Field kEntries{"entries", 0, 10, FieldType::Unread, 1};
inline constexpr Field kCodes{"codes", 10, 6, FieldType::Codes, 1};

// LevelStyle, 2 bytes.
inline constexpr std::size_t kLevelStyleSize = 2;
inline constexpr std::size_t kLevelCount = 9;
inline constexpr Field kSeparator{"separator", 0, 1, FieldType::Char, 1};
inline constexpr Field kStyle{"style", 1, 1, FieldType::Int8, 1};

// The block, in offset order.
inline constexpr Field kUnread0{"", 0, 2, FieldType::Unread, 1};
inline constexpr Field kAttributeTable{"attribute_table", 2, 330, FieldType::AttributeTable, 15};
inline constexpr Field kTocEntryAttributes{"toc_entry_attributes", 332, 144,
                                           FieldType::AttributeSets, 9};
inline constexpr Field kHeadingAttributes{"heading_attributes", 476, 144, FieldType::AttributeSets,
                                          9};
inline constexpr Field kTocPageHeadingAttributes{"toc_page_heading_attributes", 620, 16,
                                                 FieldType::AttributeSet, 1};
inline constexpr Field kFigureListPageHeadingAttributes{"figure_list_page_heading_attributes", 636,
                                                        16, FieldType::AttributeSet, 1};
inline constexpr Field kTableListPageHeadingAttributes{"table_list_page_heading_attributes", 652,
                                                       16, FieldType::AttributeSet, 1};
inline constexpr Field kFigureCaptionAttributes{"figure_caption_attributes", 668, 16,
                                                FieldType::AttributeSet, 1};
inline constexpr Field kTableCaptionAttributes{"table_caption_attributes", 684, 16,
                                               FieldType::AttributeSet, 1};
inline constexpr Field kUnread700{"", 700, 48, FieldType::Unread, 1};
inline constexpr Field kLevelStyles{"level_styles", 748, 18, FieldType::LevelStyles, 9};
inline constexpr Field kTocDepth{"toc_depth", 766, 2, FieldType::Int16, 1};
inline constexpr Field kTocIndent{"toc_indent", 768, 2, FieldType::Int16, 1};
inline constexpr Field kTocFullNumber{"toc_full_number", 770, 2, FieldType::Int16, 1};
inline constexpr Field kChapterPageNumbering{"chapter_page_numbering", 772, 2, FieldType::Int16, 1};
inline constexpr Field kFiguresByChapter{"figures_by_chapter", 774, 2, FieldType::Int16, 1};
inline constexpr Field kTablesByChapter{"tables_by_chapter", 776, 2, FieldType::Int16, 1};
inline constexpr Field kTocLinesPerPage{"toc_lines_per_page", 778, 2, FieldType::Int16, 1};
inline constexpr Field kFigureListLinesPerPage{"figure_list_lines_per_page", 780, 2,
                                               FieldType::Int16, 1};
inline constexpr Field kTableListLinesPerPage{"table_list_lines_per_page", 782, 2, FieldType::Int16,
                                              1};
inline constexpr Field kTocTextColumn{"toc_text_column", 784, 2, FieldType::Int16, 1};
inline constexpr Field kUnread786{"", 786, 20, FieldType::Unread, 1};
inline constexpr Field kFigureNumberSuffix{"figure_number_suffix", 806, 1, FieldType::Char, 1};
inline constexpr Field kTableNumberSuffix{"table_number_suffix", 807, 1, FieldType::Char, 1};
inline constexpr Field kTocPageHeading{"toc_page_heading", 808, 81, FieldType::Text, 1};
inline constexpr Field kFigureListPageHeading{"figure_list_page_heading", 889, 81, FieldType::Text,
                                              1};
inline constexpr Field kTableListPageHeading{"table_list_page_heading", 970, 81, FieldType::Text,
                                             1};
inline constexpr Field kFigureLabel{"figure_label", 1051, 26, FieldType::Text, 1};
inline constexpr Field kTableLabel{"table_label", 1077, 26, FieldType::Text, 1};
inline constexpr Field kLineEnd{"line_end", 1103, 3, FieldType::Text, 1};
inline constexpr Field kLeadIn1{"lead_in_1", 1106, 1, FieldType::Char, 1};
inline constexpr Field kLeadIn2{"lead_in_2", 1107, 1, FieldType::Char, 1};
inline constexpr Field kLeadIn3{"lead_in_3", 1108, 1, FieldType::Char, 1};
inline constexpr Field kUnread1109{"", 1109, 1, FieldType::Unread, 1};
inline constexpr Field kSignature{"signature", 1110, 26, FieldType::Signature, 1};

// The signature is compared up to and including its 0 byte; 1132-1135 are never read.
inline constexpr std::size_t kSignatureCompared = 22;

inline constexpr std::array kBlockFields{
    kUnread0,
    kAttributeTable,
    kTocEntryAttributes,
    kHeadingAttributes,
    kTocPageHeadingAttributes,
    kFigureListPageHeadingAttributes,
    kTableListPageHeadingAttributes,
    kFigureCaptionAttributes,
    kTableCaptionAttributes,
    kUnread700,
    kLevelStyles,
    kTocDepth,
    kTocIndent,
    kTocFullNumber,
    kChapterPageNumbering,
    kFiguresByChapter,
    kTablesByChapter,
    kTocLinesPerPage,
    kFigureListLinesPerPage,
    kTableListLinesPerPage,
    kTocTextColumn,
    kUnread786,
    kFigureNumberSuffix,
    kTableNumberSuffix,
    kTocPageHeading,
    kFigureListPageHeading,
    kTableListPageHeading,
    kFigureLabel,
    kTableLabel,
    kLineEnd,
    kLeadIn1,
    kLeadIn2,
    kLeadIn3,
    kUnread1109,
    kSignature,
};

// The fields tile the block without gap or overlap, and each array holds whole records.
constexpr bool fields_tile_block() {
  std::size_t next = 0;
  for (const Field& field : kBlockFields) {
    if (field.offset != next) return false;
    next += field.size;
  }
  return next == 1136;
}
static_assert(fields_tile_block());
static_assert(kAttributeTable.size == kAttributeTable.count * kAttributeEntrySize);
static_assert(kTocEntryAttributes.size == kTocEntryAttributes.count * kAttributeSetSize);
static_assert(kHeadingAttributes.size == kHeadingAttributes.count * kAttributeSetSize);
static_assert(kLevelStyles.size == kLevelStyles.count * kLevelStyleSize);
static_assert(kOffSequence.offset + kOffSequence.size == kAttributeEntrySize);
static_assert(kCodes.offset + kCodes.size == kAttributeSetSize);

// Readers of one field at base + field.offset.
inline std::int16_t read_int16(std::span<const unsigned char> bytes, std::size_t base,
                               const Field& field) {
  const std::size_t at = base + field.offset;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)));
}

inline unsigned char read_char(std::span<const unsigned char> bytes, std::size_t base,
                               const Field& field) {
  return bytes[base + field.offset];
}

inline std::int8_t read_int8(std::span<const unsigned char> bytes, std::size_t base,
                             const Field& field) {
  return static_cast<std::int8_t>(bytes[base + field.offset]);
}

inline std::string read_text(std::span<const unsigned char> bytes, std::size_t base,
                             const Field& field) {
  std::string text;
  for (std::size_t i = 0; i < field.size; ++i) {
    const unsigned char byte = bytes[base + field.offset + i];
    if (byte == 0) break;
    text.push_back(static_cast<char>(byte));
  }
  return text;
}

// Writers of one field at base + field.offset. A text longer than the field is cut to
// the field; one that fills the field has no 0 byte, which the readers allow.
inline void write_int16(std::span<unsigned char> bytes, std::size_t base, const Field& field,
                        std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  bytes[base + field.offset] = static_cast<unsigned char>(bits & 0xFF);
  bytes[base + field.offset + 1] = static_cast<unsigned char>(bits >> 8);
}

inline void write_char(std::span<unsigned char> bytes, std::size_t base, const Field& field,
                       unsigned char value) {
  bytes[base + field.offset] = value;
}

inline void write_text(std::span<unsigned char> bytes, std::size_t base, const Field& field,
                       std::string_view text) {
  for (std::size_t i = 0; i < field.size; ++i) {
    bytes[base + field.offset + i] = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  }
}

}  // namespace kelvidor::layout
