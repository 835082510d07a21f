#pragma once

// The one table of configuration fields. Each entry says where its field stands in the
// file, which member of ConfigBlock holds it, what kind of value it is, its settings
// key and table, its default (the value `kelvidor-cfg init` writes and a key left out
// of a settings file takes) and its one-line description. Decoding, encoding, the
// settings tool, the documentation and the tests all walk this table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "config/config_block.hpp"
#include "config/config_layout.hpp"

namespace kelvidor {

enum class Meaning : unsigned char {
  Integer,           // int16
  SwitchNonZero,     // int16, on whenever it is not 0
  SwitchExactlyOne,  // int16, on only when it is exactly 1
  Character,         // one byte, 0 = none
  Text,              // bytes up to the first 0 byte or the end of the field
  AttributeTable,    // kAttributeTableLength AttributeEntry records
  AttributeSet,      // one AttributeSet
  LevelSets,         // one AttributeSet per heading level
  LevelStyles,       // one LevelStyle per heading level
  Signature,         // the identifying text; no setting
};

using Int16Member = std::int16_t ConfigBlock::*;
using ByteMember = unsigned char ConfigBlock::*;
using TextMember = std::string ConfigBlock::*;
using TableMember = std::array<AttributeEntry, kAttributeTableLength> ConfigBlock::*;
using SetMember = AttributeSet ConfigBlock::*;
using LevelSetsMember = std::array<AttributeSet, kLevelCount> ConfigBlock::*;
using StylesMember = std::array<LevelStyle, kLevelCount> ConfigBlock::*;
using FieldMember = std::variant<Int16Member, ByteMember, TextMember, TableMember, SetMember,
                                 LevelSetsMember, StylesMember>;

struct AttributeDefault {
  unsigned char code;
  std::string_view on_sequence;
  std::string_view off_sequence;
};

// A field's default; the part that its meaning uses is set.
struct FieldDefault {
  std::int16_t number = 0;  // Integer; switches (1 = on); Character (the byte)
  std::string_view text;    // Text; the codes of an AttributeSet
  std::array<std::string_view, kLevelCount> level_codes{};  // LevelSets, level 1 first
  std::span<const AttributeDefault> attributes;             // AttributeTable
  LevelStyle level_style;                                   // LevelStyles: every level
};

struct ConfigField {
  std::string_view name;   // the settings key
  std::string_view group;  // the settings table; empty for the signature
  std::size_t offset = 0;  // in the file
  std::size_t size = 0;    // bytes of the whole field
  Meaning meaning = Meaning::Integer;
  FieldMember member;
  FieldDefault fallback;
  std::string_view description;
  std::string_view required;       // why a settings file must give it; empty: optional
  ByteMember only_with = nullptr;  // read only when this Character field is not 0
};

namespace fields {

constexpr ConfigField field(std::string_view group, std::string_view name, std::size_t offset,
                            std::size_t size, Meaning meaning, FieldMember member,
                            std::string_view description) {
  ConfigField made;
  made.name = name;
  made.group = group;
  made.offset = offset;
  made.size = size;
  made.meaning = meaning;
  made.member = member;
  made.description = description;
  return made;
}

constexpr ConfigField number(ConfigField made, std::int16_t fallback) {
  made.fallback.number = fallback;
  return made;
}

constexpr ConfigField integer(std::string_view group, std::string_view name, std::size_t offset,
                              Int16Member member, std::int16_t fallback,
                              std::string_view description) {
  return number(field(group, name, offset, 2, Meaning::Integer, member, description), fallback);
}

constexpr ConfigField on_if_not_zero(std::string_view group, std::string_view name,
                                     std::size_t offset, Int16Member member, bool fallback,
                                     std::string_view description) {
  return number(field(group, name, offset, 2, Meaning::SwitchNonZero, member, description),
                fallback ? 1 : 0);
}

constexpr ConfigField on_if_one(std::string_view group, std::string_view name, std::size_t offset,
                                Int16Member member, bool fallback, std::string_view description) {
  return number(field(group, name, offset, 2, Meaning::SwitchExactlyOne, member, description),
                fallback ? 1 : 0);
}

constexpr ConfigField character(std::string_view group, std::string_view name, std::size_t offset,
                                ByteMember member, char fallback, std::string_view description) {
  return number(field(group, name, offset, 1, Meaning::Character, member, description), fallback);
}

constexpr ConfigField text(std::string_view group, std::string_view name, std::size_t offset,
                           std::size_t size, TextMember member, std::string_view fallback,
                           std::string_view description) {
  ConfigField made = field(group, name, offset, size, Meaning::Text, member, description);
  made.fallback.text = fallback;
  return made;
}

constexpr ConfigField set(std::string_view name, std::size_t offset, SetMember member,
                          std::string_view fallback, std::string_view description) {
  ConfigField made = field("attributes", name, offset, layout::kAttributeSetSize,
                           Meaning::AttributeSet, member, description);
  made.fallback.text = fallback;
  return made;
}

constexpr ConfigField level_sets(std::string_view name, std::size_t offset, LevelSetsMember member,
                                 std::string_view level_1, std::string_view description) {
  ConfigField made = field("attributes", name, offset, kLevelCount * layout::kAttributeSetSize,
                           Meaning::LevelSets, member, description);
  made.fallback.level_codes[0] = level_1;
  return made;
}

constexpr ConfigField attribute_table(std::string_view name, std::size_t offset, TableMember member,
                                      std::span<const AttributeDefault> fallback,
                                      std::string_view description) {
  ConfigField made =
      field("attributes", name, offset, kAttributeTableLength * layout::kAttributeEntrySize,
            Meaning::AttributeTable, member, description);
  made.fallback.attributes = fallback;
  return made;
}

constexpr ConfigField level_styles(std::string_view name, std::size_t offset, StylesMember member,
                                   LevelStyle fallback, std::string_view description) {
  ConfigField made = field("levels", name, offset, kLevelCount * layout::kLevelStyleSize,
                           Meaning::LevelStyles, member, description);
  made.fallback.level_style = fallback;
  return made;
}

constexpr ConfigField required(ConfigField made, std::string_view reason) {
  made.required = reason;
  return made;
}

constexpr ConfigField only_with(ConfigField made, ByteMember other) {
  made.only_with = other;
  return made;
}

inline constexpr AttributeDefault kDefaultAttributes[] = {
    {'B', "\x1b[1m", "\x1b[22m"},
    {'U', "\x1b[4m", "\x1b[24m"},
};

}  // namespace fields

// In the order of the settings file; the layout check below sorts them by offset.
inline constexpr std::array kConfigFields{
    fields::required(fields::character("markers", "lead_in_1", 1106, &ConfigBlock::lead_in_1, '.',
                                       "first character of every marker"),
                     "every marker begins with it"),
    fields::character(
        "markers", "lead_in_2", 1107, &ConfigBlock::lead_in_2, '.',
        "second character of every marker; \"\" = markers have one lead-in character"),
    fields::only_with(
        fields::character(
            "markers", "lead_in_3", 1108, &ConfigBlock::lead_in_3, '\0',
            "third character of every marker; \"\" = at most two; read only with a lead_in_2"),
        &ConfigBlock::lead_in_2),
    fields::attribute_table("attribute_table", 2, &ConfigBlock::attribute_table,
                            fields::kDefaultAttributes,
                            "the attributes that sets name by code letter (upper and lower case "
                            "differ), each with the bytes that switch it on and off"),
    fields::level_sets(
        "toc_entry_attributes", 332, &ConfigBlock::toc_entry_attributes, "B",
        "attributes around the table-of-contents entry of each level, level 1 first"),
    fields::level_sets("heading_attributes", 476, &ConfigBlock::heading_attributes, "B",
                       "attributes around the numbered heading of each level in the documents"),
    fields::set("toc_page_heading_attributes", 620, &ConfigBlock::toc_page_heading_attributes, "",
                "attributes around the page heading of the table of contents"),
    fields::set("figure_list_page_heading_attributes", 636,
                &ConfigBlock::figure_list_page_heading_attributes, "",
                "attributes around the page heading of the list of figures"),
    fields::set("table_list_page_heading_attributes", 652,
                &ConfigBlock::table_list_page_heading_attributes, "",
                "attributes around the page heading of the list of tables"),
    fields::set(
        "figure_caption_attributes", 668, &ConfigBlock::figure_caption_attributes, "",
        "attributes around a figure caption in the documents, from its label to its line end"),
    fields::set(
        "table_caption_attributes", 684, &ConfigBlock::table_caption_attributes, "",
        "attributes around a table caption in the documents, from its label to its line end"),
    fields::level_styles("level_styles", 748, &ConfigBlock::level_styles,
                         {'.', NumberStyle::Decimal},
                         "for each level, level 1 first: the character written after its "
                         "number (\"\" = none) and its number style"),
    fields::integer(
        "toc", "toc_depth", 766, &ConfigBlock::toc_depth, 3,
        "deepest heading level listed in the table of contents; 0 or less lists nothing"),
    fields::on_if_not_zero(
        "toc", "toc_indent", 768, &ConfigBlock::toc_indent, true,
        "indent the entries by level; false starts them at the margin, texts at toc_text_column"),
    fields::on_if_not_zero(
        "toc", "toc_full_number", 770, &ConfigBlock::toc_full_number, true,
        "an entry shows the numbers of all levels down to its own; false: only its own"),
    fields::integer("toc", "toc_text_column", 784, &ConfigBlock::toc_text_column, 8,
                    "with toc_indent false, the column (from 0) of the entry texts; a blank always "
                    "follows the number"),
    fields::on_if_one(
        "figures", "figures_by_chapter", 774, &ConfigBlock::figures_by_chapter, false,
        "number figures within each chapter, shown as chapter-number; false: straight through"),
    fields::character("figures", "figure_number_suffix", 806, &ConfigBlock::figure_number_suffix,
                      ':', "character written after the figure number of a caption; \"\" = none"),
    fields::text(
        "figures", "figure_label", 1051, 26, &ConfigBlock::figure_label, "Figure",
        "word before the figure number: in a caption a blank follows it, in the list nothing"),
    fields::on_if_one(
        "tables", "tables_by_chapter", 776, &ConfigBlock::tables_by_chapter, false,
        "number tables within each chapter, shown as chapter-number; false: straight through"),
    fields::character("tables", "table_number_suffix", 807, &ConfigBlock::table_number_suffix, ':',
                      "character written after the table number of a caption; \"\" = none"),
    fields::text(
        "tables", "table_label", 1077, 26, &ConfigBlock::table_label, "Table",
        "word before the table number: in a caption a blank follows it, in the list nothing"),
    fields::on_if_one(
        "pages", "chapter_page_numbering", 772, &ConfigBlock::chapter_page_numbering, false,
        "count pages within each chapter and show them as chapter-page; false: straight through"),
    fields::integer("pages", "toc_lines_per_page", 778, &ConfigBlock::toc_lines_per_page, 60,
                    "lines on a page of the table of contents, its heading and the blank line "
                    "after it included"),
    fields::integer(
        "pages", "figure_list_lines_per_page", 780, &ConfigBlock::figure_list_lines_per_page, 60,
        "lines on a page of the list of figures, its heading and the blank line after it included"),
    fields::integer(
        "pages", "table_list_lines_per_page", 782, &ConfigBlock::table_list_lines_per_page, 60,
        "lines on a page of the list of tables, its heading and the blank line after it included"),
    fields::text("listings", "toc_page_heading", 808, 81, &ConfigBlock::toc_page_heading,
                 "Contents", "heading at the top of each page of the table of contents"),
    fields::text("listings", "figure_list_page_heading", 889, 81,
                 &ConfigBlock::figure_list_page_heading, "List of figures",
                 "heading at the top of each page of the list of figures"),
    fields::text("listings", "table_list_page_heading", 970, 81,
                 &ConfigBlock::table_list_page_heading, "List of tables",
                 "heading at the top of each page of the list of tables"),
    fields::text(
        "listings", "line_end", 1103, 3, &ConfigBlock::line_end, "\r\n",
        "bytes that end every line of the three listing files, e.g. \"\\r\\n\" or \"\\n\""),
    fields::field("", "signature", 1110, 26, Meaning::Signature, &ConfigBlock::signature,
                  "identifies the file; written by kelvidor-cfg"),
};

// The settings tables in the order of the file.
inline constexpr std::array<std::string_view, 8> kSettingsGroups{
    "markers", "attributes", "levels", "toc", "figures", "tables", "pages", "listings"};

// The index of the field with this settings key, or kConfigFields.size(). Compile-time
// checks use it rather than a pointer, which GCC cannot compare in a constant
// expression under the undefined-behaviour sanitizer.
constexpr std::size_t config_field_index(std::string_view name) {
  for (std::size_t i = 0; i < kConfigFields.size(); ++i) {
    if (kConfigFields[i].name == name) return i;
  }
  return kConfigFields.size();
}

// The field with this settings key, or nullptr.
constexpr const ConfigField* find_config_field(std::string_view name) {
  const std::size_t index = config_field_index(name);
  return index < kConfigFields.size() ? &kConfigFields[index] : nullptr;
}

// The field held in this member, or nullptr.
constexpr const ConfigField* find_config_field(FieldMember member) {
  for (const ConfigField& field : kConfigFields) {
    if (field.member == member) return &field;
  }
  return nullptr;
}

namespace fields {

// Every meaning goes with one kind of member.
constexpr bool member_fits(const ConfigField& field) {
  switch (field.meaning) {
    case Meaning::Integer:
    case Meaning::SwitchNonZero:
    case Meaning::SwitchExactlyOne:
      return std::holds_alternative<Int16Member>(field.member) && field.size == 2;
    case Meaning::Character:
      return std::holds_alternative<ByteMember>(field.member) && field.size == 1;
    case Meaning::Text:
    case Meaning::Signature:
      return std::holds_alternative<TextMember>(field.member);
    case Meaning::AttributeTable:
      return std::holds_alternative<TableMember>(field.member) &&
             field.size == kAttributeTableLength * layout::kAttributeEntrySize;
    case Meaning::AttributeSet:
      return std::holds_alternative<SetMember>(field.member) &&
             field.size == layout::kAttributeSetSize;
    case Meaning::LevelSets:
      return std::holds_alternative<LevelSetsMember>(field.member) &&
             field.size == kLevelCount * layout::kAttributeSetSize;
    case Meaning::LevelStyles:
      return std::holds_alternative<StylesMember>(field.member) &&
             field.size == kLevelCount * layout::kLevelStyleSize;
  }
  return false;
}

// The fields and the unread gaps tile the block without gap or overlap; every field
// has a kind of member that fits it, a settings table that exists, and a description.
constexpr bool table_is_sound() {
  std::array<layout::Gap, kConfigFields.size() + std::size(layout::kUnreadGaps)> pieces{};
  std::size_t count = 0;
  for (const ConfigField& field : kConfigFields) {
    if (!member_fits(field) || field.description.empty()) return false;
    bool known_group = field.meaning == Meaning::Signature && field.group.empty();
    for (std::string_view group : kSettingsGroups)
      known_group = known_group || group == field.group;
    if (!known_group) return false;
    if (field.only_with != nullptr) {
      bool other_is_character = false;
      for (const ConfigField& other : kConfigFields) {
        other_is_character =
            other_is_character || (other.meaning == Meaning::Character &&
                                   std::get<ByteMember>(other.member) == field.only_with);
      }
      if (!other_is_character) return false;
    }
    pieces[count++] = {field.offset, field.size};
  }
  for (const layout::Gap& gap : layout::kUnreadGaps) pieces[count++] = gap;
  std::size_t next = 0;
  for (std::size_t placed = 0; placed < count; ++placed) {
    bool found = false;
    for (const layout::Gap& piece : pieces) {
      if (piece.offset == next && piece.size != 0) {
        next += piece.size;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return next == kConfigBlockSize;
}
static_assert(table_is_sound());

}  // namespace fields

// The configuration that `kelvidor-cfg init` writes: every field at its default.
ConfigBlock default_config();

// The first field (by its settings key, with the level or entry where one applies) in
// which the program would treat the two resolved configurations differently, or "" when
// it treats them alike: switches are compared by what they mean, a Character field
// read only with another only when that one is set, and attribute sets by the
// sequences they resolve to (the attribute table is read only through them).
std::string first_difference(const ConfigBlock& a, const ConfigBlock& b);

inline bool same_meaning(const ConfigBlock& a, const ConfigBlock& b) {
  return first_difference(a, b).empty();
}

}  // namespace kelvidor
