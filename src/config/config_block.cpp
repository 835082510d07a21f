#include "config/config_block.hpp"

#include <algorithm>
#include <string_view>

#include "common/compare_strings.hpp"
#include "common/fatal_error.hpp"
#include "common/file.hpp"
#include "common/messages.hpp"
#include "config/attributes.hpp"
#include "config/config_layout.hpp"

namespace kelvidor {

namespace {

using layout::Field;

AttributeSet decode_set(std::span<const unsigned char> bytes, std::size_t base) {
  AttributeSet set;
  for (std::size_t i = 0; i < set.codes.size(); ++i) {
    set.codes[i] = bytes[base + layout::kCodes.offset + i];
  }
  return set;
}

void decode_sets(std::span<const unsigned char> bytes, const Field& field,
                 std::span<AttributeSet> sets) {
  for (std::size_t i = 0; i < field.count; ++i) {
    sets[i] = decode_set(bytes, field.offset + i * layout::kAttributeSetSize);
  }
}

}  // namespace

ConfigBlock decode_config_block(std::span<const unsigned char, kConfigBlockSize> bytes) {
  using namespace layout;
  ConfigBlock config;
  for (std::size_t i = 0; i < kAttributeTable.count; ++i) {
    const std::size_t base = kAttributeTable.offset + i * kAttributeEntrySize;
    AttributeEntry& entry = config.attribute_table[i];
    entry.code = read_char(bytes, base, kCode);
    entry.on_sequence = read_text(bytes, base, kOnSequence);
    entry.off_sequence = read_text(bytes, base, kOffSequence);
  }
  decode_sets(bytes, kTocEntryAttributes, config.toc_entry_attributes);
  decode_sets(bytes, kHeadingAttributes, config.heading_attributes);
  config.toc_page_heading_attributes = decode_set(bytes, kTocPageHeadingAttributes.offset);
  config.figure_list_page_heading_attributes =
      decode_set(bytes, kFigureListPageHeadingAttributes.offset);
  config.table_list_page_heading_attributes =
      decode_set(bytes, kTableListPageHeadingAttributes.offset);
  config.figure_caption_attributes = decode_set(bytes, kFigureCaptionAttributes.offset);
  config.table_caption_attributes = decode_set(bytes, kTableCaptionAttributes.offset);
  for (std::size_t i = 0; i < kLevelStyles.count; ++i) {
    const std::size_t base = kLevelStyles.offset + i * kLevelStyleSize;
    config.level_styles[i].separator = read_char(bytes, base, kSeparator);
    config.level_styles[i].style = static_cast<NumberStyle>(read_int8(bytes, base, kStyle));
  }
  config.toc_depth = read_int16(bytes, 0, kTocDepth);
  config.toc_indent = read_int16(bytes, 0, kTocIndent);
  config.toc_full_number = read_int16(bytes, 0, kTocFullNumber);
  config.chapter_page_numbering = read_int16(bytes, 0, kChapterPageNumbering);
  config.figures_by_chapter = read_int16(bytes, 0, kFiguresByChapter);
  config.tables_by_chapter = read_int16(bytes, 0, kTablesByChapter);
  config.toc_lines_per_page = read_int16(bytes, 0, kTocLinesPerPage);
  config.figure_list_lines_per_page = read_int16(bytes, 0, kFigureListLinesPerPage);
  config.table_list_lines_per_page = read_int16(bytes, 0, kTableListLinesPerPage);
  config.toc_text_column = read_int16(bytes, 0, kTocTextColumn);
  config.figure_number_suffix = read_char(bytes, 0, kFigureNumberSuffix);
  config.table_number_suffix = read_char(bytes, 0, kTableNumberSuffix);
  config.toc_page_heading = read_text(bytes, 0, kTocPageHeading);
  config.figure_list_page_heading = read_text(bytes, 0, kFigureListPageHeading);
  config.table_list_page_heading = read_text(bytes, 0, kTableListPageHeading);
  config.figure_label = read_text(bytes, 0, kFigureLabel);
  config.table_label = read_text(bytes, 0, kTableLabel);
  config.line_end = read_text(bytes, 0, kLineEnd);
  config.lead_in_1 = read_char(bytes, 0, kLeadIn1);
  config.lead_in_2 = read_char(bytes, 0, kLeadIn2);
  config.lead_in_3 = read_char(bytes, 0, kLeadIn3);
  config.signature = read_text(bytes, 0, kSignature);
  return config;
}

bool has_config_signature(std::span<const unsigned char, kConfigBlockSize> bytes) {
  // The signature field holds 26 bytes, so a text that fills it has no 0 byte inside;
  // compare on a copy that always ends.
  char stored[layout::kSignatureCompared + 1] = {};
  for (std::size_t i = 0; i < layout::kSignatureCompared; ++i) {
    stored[i] = static_cast<char>(bytes[layout::kSignature.offset + i]);
  }
  return compare_strings(stored, kConfigSignature) == 0;
}

std::array<unsigned char, kConfigBlockSize> check_config_bytes(std::string_view bytes,
                                                                const std::string& name) {
  if (bytes.size() < kConfigBlockSize) {
    throw FatalError(format_message(messages::kUnableToReadConfigFile, name.c_str()));
  }
  std::array<unsigned char, kConfigBlockSize> block{};
  std::copy_n(bytes.begin(), kConfigBlockSize, block.begin());
  if (!has_config_signature(block)) {
    throw FatalError(format_message(messages::kUnusableConfigFile, name.c_str()));
  }
  return block;
}

std::array<unsigned char, kConfigBlockSize> read_config_file(const std::string& name) {
  File file = File::open_for_reading(
      name, {messages::kUnableToOpenConfigFile, messages::kUnableToReadConfigFile});
  std::array<unsigned char, kConfigBlockSize> bytes{};
  const std::size_t got = file.read_fully(bytes);
  file.close();
  return check_config_bytes(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), got), name);
}

ConfigBlock parse_configuration(std::string_view bytes, const std::string& name) {
  ConfigBlock config = decode_config_block(check_config_bytes(bytes, name));
  resolve_attribute_sets(config);
  return config;
}

ConfigBlock load_configuration(const std::string& name) {
  ConfigBlock config = decode_config_block(read_config_file(name));
  resolve_attribute_sets(config);
  return config;
}

}  // namespace kelvidor
