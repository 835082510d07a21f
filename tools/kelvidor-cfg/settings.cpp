/*
 * Converts a ConfigBlock to the bytes of the configuration file and to TOML settings text, and
 * compiles such text back into bytes. The table in keys() drives all of this by tying each setting
 * to its layout field and, for most kinds, to the ConfigBlock member that holds it. Compiler
 * parses the text, fills its own block key by key while gathering errors, and encodes the block
 * only when there are none. Attribute sets are checked against the attribute table, so that table
 * has to be compiled before them.
 */
#include "settings.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdio>
#include <span>

#include "config/attributes.hpp"
#include "config/config_layout.hpp"

namespace kelvidor::cfg {

namespace {

namespace L = layout;

// Selects the branch that write_settings and compile_key take for a key. A plain integer and both
// switches share the same member type, so the member alone could not tell them apart.
enum class Kind {
  Int16,
  SwitchNonZero,     // on whenever not 0
  SwitchExactlyOne,  // on only when exactly 1
  Char,
  Text,
  Set,
  SetList,
  AttributeTable,
  LevelStyles,
};

// One key of the settings: its table, the layout field it fills, and where the value
// lives in the decoded block.
struct Key {
  std::string_view group;
  // Points at a layout constant, which gives the key its name in the settings as well as its place
  // and size in the file.
  const L::Field* field;
  Kind kind;
  std::string_view comment;
  // At most one of these member pointers is set, and it must match kind, because the code
  // dereferences the one that kind calls for. AttributeTable and LevelStyles keys leave them all
  // null and are handled by name.
  std::int16_t ConfigBlock::*int16 = nullptr;
  unsigned char ConfigBlock::*byte = nullptr;
  std::string ConfigBlock::*text = nullptr;
  AttributeSet ConfigBlock::*set = nullptr;
  std::array<AttributeSet, 9> ConfigBlock::*sets = nullptr;
};

// Stores the address of field, so the argument must outlive the key; a temporary would leave it
// dangling. The kind is a parameter because plain integers and both kinds of switch live in int16
// members.
Key int16_key(std::string_view group, const L::Field& field, Kind kind, std::string_view comment,
              std::int16_t ConfigBlock::*member) {
  Key key{group, &field, kind, comment};
  key.int16 = member;
  return key;
}
Key char_key(std::string_view group, const L::Field& field, std::string_view comment,
             unsigned char ConfigBlock::*member) {
  Key key{group, &field, Kind::Char, comment};
  key.byte = member;
  return key;
}
Key text_key(std::string_view group, const L::Field& field, std::string_view comment,
             std::string ConfigBlock::*member) {
  Key key{group, &field, Kind::Text, comment};
  key.text = member;
  return key;
}
// The group is fixed, since every key that holds codes belongs to the attributes table.
Key set_key(const L::Field& field, std::string_view comment, AttributeSet ConfigBlock::*member) {
  Key key{"attributes", &field, Kind::Set, comment};
  key.set = member;
  return key;
}
Key sets_key(const L::Field& field, std::string_view comment,
             std::array<AttributeSet, 9> ConfigBlock::*member) {
  Key key{"attributes", &field, Kind::SetList, comment};
  key.sets = member;
  return key;
}

// The table names that a settings file may use. The error for an unknown table spells the same
// names out in its text, so a new group has to be added in both places and needs keys of its own
// in keys().
constexpr std::string_view kGroups[] = {"markers", "attributes", "levels", "toc",
                                        "figures", "tables",     "pages",  "listings"};

// The order here is the order of the written file. Keys of one group must stay next to each other:
// write_settings opens a table whenever the group changes, and TOML refuses a table that is
// defined twice. The comment texts are printed into the settings, and the limits they quote are
// plain text that does not follow the layout constants.
const std::vector<Key>& keys() {
  static const std::vector<Key> kAll = {
      char_key("markers", L::kLeadIn1, "first character of every marker; required",
               &ConfigBlock::lead_in_1),
      char_key("markers", L::kLeadIn2, "second lead-in character; \"\" = markers have one",
               &ConfigBlock::lead_in_2),
      char_key("markers", L::kLeadIn3,
               "third lead-in character; \"\" = at most two; needs lead_in_2",
               &ConfigBlock::lead_in_3),
      Key{"attributes", &L::kAttributeTable, Kind::AttributeTable,
          "up to 15 attributes: a code letter (case counts), on_sequence (at most 10 bytes), "
          "off_sequence (at most 11)"},
      sets_key(L::kTocEntryAttributes,
               "codes around the table-of-contents entry of each level, level 1 first",
               &ConfigBlock::toc_entry_attributes),
      sets_key(L::kHeadingAttributes, "codes around the numbered heading of each level",
               &ConfigBlock::heading_attributes),
      set_key(L::kTocPageHeadingAttributes, "codes around toc_page_heading",
              &ConfigBlock::toc_page_heading_attributes),
      set_key(L::kFigureListPageHeadingAttributes, "codes around figure_list_page_heading",
              &ConfigBlock::figure_list_page_heading_attributes),
      set_key(L::kTableListPageHeadingAttributes, "codes around table_list_page_heading",
              &ConfigBlock::table_list_page_heading_attributes),
      set_key(L::kFigureCaptionAttributes, "codes around a figure caption in the document",
              &ConfigBlock::figure_caption_attributes),
      set_key(L::kTableCaptionAttributes, "codes around a table caption in the document",
              &ConfigBlock::table_caption_attributes),
      Key{"levels", &L::kLevelStyles, Kind::LevelStyles,
          "level 1 first, at most nine: separator after the number, style decimal, "
          "upper_roman, lower_roman, upper_alpha or lower_alpha"},
      int16_key("toc", L::kTocDepth, Kind::Int16,
                "deepest level listed in the table of contents; 0 lists nothing",
                &ConfigBlock::toc_depth),
      int16_key("toc", L::kTocIndent, Kind::SwitchNonZero,
                "indent entries by level; false aligns their texts at toc_text_column",
                &ConfigBlock::toc_indent),
      int16_key("toc", L::kTocFullNumber, Kind::SwitchNonZero,
                "show the numbers of all levels down to the entry's own",
                &ConfigBlock::toc_full_number),
      int16_key("toc", L::kTocTextColumn, Kind::Int16,
                "column (from 0) of the entry texts when toc_indent is false",
                &ConfigBlock::toc_text_column),
      int16_key("figures", L::kFiguresByChapter, Kind::SwitchExactlyOne,
                "number figures within each chapter, shown as chapter-number",
                &ConfigBlock::figures_by_chapter),
      char_key("figures", L::kFigureNumberSuffix,
               "character after the figure number of a caption; \"\" = none",
               &ConfigBlock::figure_number_suffix),
      text_key("figures", L::kFigureLabel, "word before the figure number, at most 25 characters",
               &ConfigBlock::figure_label),
      int16_key("tables", L::kTablesByChapter, Kind::SwitchExactlyOne,
                "number tables within each chapter, shown as chapter-number",
                &ConfigBlock::tables_by_chapter),
      char_key("tables", L::kTableNumberSuffix,
               "character after the table number of a caption; \"\" = none",
               &ConfigBlock::table_number_suffix),
      text_key("tables", L::kTableLabel, "word before the table number, at most 25 characters",
               &ConfigBlock::table_label),
      int16_key("pages", L::kChapterPageNumbering, Kind::SwitchExactlyOne,
                "count pages within each chapter and show them with the chapter number",
                &ConfigBlock::chapter_page_numbering),
      int16_key("pages", L::kTocLinesPerPage, Kind::Int16,
                "lines on a page of the table of contents", &ConfigBlock::toc_lines_per_page),
      int16_key("pages", L::kFigureListLinesPerPage, Kind::Int16,
                "lines on a page of the list of figures", &ConfigBlock::figure_list_lines_per_page),
      int16_key("pages", L::kTableListLinesPerPage, Kind::Int16,
                "lines on a page of the list of tables", &ConfigBlock::table_list_lines_per_page),
      text_key("listings", L::kTocPageHeading,
               "heading of each table-of-contents page, at most 80 characters",
               &ConfigBlock::toc_page_heading),
      text_key("listings", L::kFigureListPageHeading,
               "heading of each list-of-figures page, at most 80 characters",
               &ConfigBlock::figure_list_page_heading),
      text_key("listings", L::kTableListPageHeading,
               "heading of each list-of-tables page, at most 80 characters",
               &ConfigBlock::table_list_page_heading),
      text_key("listings", L::kLineEnd,
               "ends every line of the three listing files, at most 2 characters",
               &ConfigBlock::line_end),
  };
  return kAll;
}

// The index of a name is the style value that gets stored, so `lower_roman` is 2. Changing the
// order would change the meaning of existing configuration files.
constexpr std::string_view kStyleNames[] = {"decimal", "upper_roman", "lower_roman", "upper_alpha",
                                            "lower_alpha"};

// Compares against ASCII ranges instead of calling isalpha, so the answer does not depend on the
// locale and bytes above 0x7F are never letters.
bool is_code_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Shows a byte in an error message so that it can be read even when it is a control byte: 0x41
// appears as 'A' in quotes, 0x1B as the text 0x1B.
std::string printable(unsigned char c) {
  if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  char text[8];
  (void)std::snprintf(text, sizeof text, "0x%02X", c);
  return text;
}

// ----------------------------------------------------------------------------------------
// Encoding

void encode_set(std::span<unsigned char> bytes, std::size_t base, const AttributeSet& set) {
  // Writes every place of the set, unused ones included, so the bytes in the file match the set in
  // full.
  for (std::size_t i = 0; i < set.codes.size(); ++i) {
    bytes[base + L::kCodes.offset + i] = set.codes[i];
  }
}

}  // namespace

// Starts from a block of zeros, so bytes that no field covers are 0 and equal settings give equal
// files. The repeated structures are written first, then the single fields through the key table,
// then the signature.
Block encode_config_block(const ConfigBlock& config) {
  Block block{};
  std::span<unsigned char> bytes(block);
  for (std::size_t i = 0; i < L::kAttributeTable.count; ++i) {
    // Offsets of the fields inside an entry count from the start of that entry, so each entry gets
    // its own base: entry 2 begins two entry sizes after the table does.
    const std::size_t base = L::kAttributeTable.offset + i * L::kAttributeEntrySize;
    const AttributeEntry& entry = config.attribute_table[i];
    L::write_char(bytes, base, L::kCode, entry.code);
    L::write_text(bytes, base, L::kOnSequence, entry.on_sequence);
    L::write_text(bytes, base, L::kOffSequence, entry.off_sequence);
  }
  // The attribute sets of each level are written here because the loop over keys below has no
  // branch for key.sets. A new SetList key therefore needs a line of its own in this loop.
  for (std::size_t i = 0; i < L::kLevelCount; ++i) {
    encode_set(bytes, L::kTocEntryAttributes.offset + i * L::kAttributeSetSize,
               config.toc_entry_attributes[i]);
    encode_set(bytes, L::kHeadingAttributes.offset + i * L::kAttributeSetSize,
               config.heading_attributes[i]);
    const std::size_t base = L::kLevelStyles.offset + i * L::kLevelStyleSize;
    L::write_char(bytes, base, L::kSeparator, config.level_styles[i].separator);
    L::write_char(bytes, base, L::kStyle, static_cast<unsigned char>(config.level_styles[i].style));
  }
  for (const Key& key : keys()) {
    // At most one of these four tests succeeds for a key. Keys of the array kinds pass through
    // without writing anything, as the loops above have dealt with them.
    if (key.int16 != nullptr) L::write_int16(bytes, 0, *key.field, config.*key.int16);
    if (key.byte != nullptr) L::write_char(bytes, 0, *key.field, config.*key.byte);
    if (key.text != nullptr) L::write_text(bytes, 0, *key.field, config.*key.text);
    if (key.set != nullptr) encode_set(bytes, key.field->offset, config.*key.set);
  }
  // The signature is not a key, so settings text can neither set nor change it.
  L::write_text(bytes, 0, L::kSignature, kConfigSignature);
  return block;
}

// ----------------------------------------------------------------------------------------
// Writing settings text

std::string quote_bytes(std::string_view bytes) {
  std::string out = "\"";
  for (char ch : bytes) {
    // Where char is signed, byte 0xE9 would be negative, fall below 0x20 and print with extra
    // leading digits, so it is made unsigned first.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        // This continues the loop over the bytes, not the switch, and so passes by the general
        // escape below.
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
    // Bytes from 0x7F up are escaped too. Written raw they would not be valid UTF-8 on their own,
    // which TOML requires.
    if (c < 0x20 || c >= 0x7F) {
      char escape[8];
      (void)std::snprintf(escape, sizeof escape, "\\u%04X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

namespace {

// A 0 byte stands for no character and is written as an empty string, which char_value reads back
// as 0.
std::string quote_char(unsigned char c) {
  return c == 0 ? "\"\"" : quote_bytes(std::string(1, static_cast<char>(c)));
}

// Codes fill a set from the front, and the first 0 ends it: B, U, 0 is written as "BU", whatever
// follows the 0.
std::string quote_codes(const AttributeSet& set) {
  std::string letters;
  for (unsigned char c : set.codes) {
    if (c == 0) break;
    letters.push_back(static_cast<char>(c));
  }
  return quote_bytes(letters);
}

// Only entries that a set can reach are written: a code that is not a letter, or a
// repeat of an earlier code, is never found, and the first 0 code ends the table.
std::vector<const AttributeEntry*> reachable_entries(const ConfigBlock& config) {
  // The pointers lead into config, so the result can be used only as long as that block lives.
  std::vector<const AttributeEntry*> entries;
  for (const AttributeEntry& entry : config.attribute_table) {
    if (entry.code == 0) break;
    if (!is_code_letter(entry.code)) continue;
    bool repeat = false;
    for (const AttributeEntry* earlier : entries) repeat = repeat || earlier->code == entry.code;
    if (!repeat) entries.push_back(&entry);
  }
  return entries;
}

// A byte that has no name is written as a signed number, the form compile_style accepts: a stored
// 200 becomes -56 and compiles back to the same byte.
std::string style_value(std::int8_t style) {
  if (style >= 0 && style < 5) return "\"" + std::string(kStyleNames[style]) + "\"";
  return std::to_string(style);
}

}  // namespace

// Makes one pass over keys() and writes for each key its comment line, its name and its value. The
// header is copied as it stands, so it must consist of TOML comments or blank lines and end with a
// newline.
std::string write_settings(const ConfigBlock& config, std::string_view header) {
  std::string out(header);
  std::string_view group;
  for (const Key& key : keys()) {
    // The group starts out empty, so the first key opens a table as well. Every table but the
    // first gets a blank line above it.
    if (key.group != group) {
      group = key.group;
      out += (group == kGroups[0] ? "[" : "\n[") + std::string(group) + "]\n";
    }
    out += "# " + std::string(key.comment) + "\n";
    out += std::string(key.field->name) + " = ";
    switch (key.kind) {
      case Kind::Int16:
        out += std::to_string(config.*key.int16);
        break;
      case Kind::SwitchNonZero:
        // The two kinds of switch read stored values differently: a stored 2 is true here but
        // false for SwitchExactlyOne. Compiling the written text stores 1 or 0 in its place.
        out += config.*key.int16 != 0 ? "true" : "false";
        break;
      case Kind::SwitchExactlyOne:
        out += config.*key.int16 == 1 ? "true" : "false";
        break;
      case Kind::Char:
        // A third lead-in character after an empty second one is never consulted.
        if (key.byte == &ConfigBlock::lead_in_3 && config.lead_in_2 == 0) {
          // Writing the stored byte here would give text that check_lead_ins refuses.
          out += "\"\"";
        } else {
          out += quote_char(config.*key.byte);
        }
        break;
      case Kind::Text:
        out += quote_bytes(config.*key.text);
        break;
      case Kind::Set:
        out += quote_codes(config.*key.set);
        break;
      case Kind::SetList: {
        out += "[";
        const auto& sets = config.*key.sets;
        // All levels are written, empty ones as "", because the position in the array is what
        // tells the level.
        for (std::size_t i = 0; i < sets.size(); ++i) {
          out += (i == 0 ? "" : ", ") + quote_codes(sets[i]);
        }
        out += "]";
        break;
      }
      case Kind::AttributeTable: {
        out += "[\n";
        for (const AttributeEntry* entry : reachable_entries(config)) {
          // Each entry stays on one line, since TOML 1.0 allows no line breaks inside an inline
          // table. The comma after the last entry is allowed in an array.
          out += "  { code = " + quote_char(entry->code) +
                 ", on_sequence = " + quote_bytes(entry->on_sequence) +
                 ", off_sequence = " + quote_bytes(entry->off_sequence) + " },\n";
        }
        out += "]";
        break;
      }
      case Kind::LevelStyles: {
        out += "[\n";
        // Every level is written in order, as the position alone says which level a style belongs
        // to.
        for (const LevelStyle& level : config.level_styles) {
          out += "  { separator = " + quote_char(level.separator) +
                 ", style = " + style_value(static_cast<std::int8_t>(level.style)) + " },\n";
        }
        out += "]";
        break;
      }
    }
    out += "\n";
  }
  return out;
}

// These values become the file that init writes, so they have to pass the checks of Compiler
// themselves, such as the limits on text lengths.
ConfigBlock default_config() {
  ConfigBlock config;
  config.lead_in_1 = '.';
  config.lead_in_2 = '.';
  // The ANSI sequences for bold on and off, followed by those for underline on and off. Each hex
  // escape ends at the bracket, which is no hex digit.
  config.attribute_table[0] = {'B', "\x1b[1m", "\x1b[22m"};
  config.attribute_table[1] = {'U', "\x1b[4m", "\x1b[24m"};
  // Level 1 uses code B, which the attribute table above holds. Without that entry set_value would
  // refuse the written defaults.
  config.heading_attributes[0].codes[0] = 'B';
  config.toc_entry_attributes[0].codes[0] = 'B';
  for (LevelStyle& level : config.level_styles) level = {'.', NumberStyle::Decimal};
  config.toc_depth = 3;
  config.toc_indent = 1;
  config.toc_full_number = 1;
  // Has no effect on these defaults as they stand, because toc_indent is on; it is ready for a
  // user who turns that off.
  config.toc_text_column = 8;
  config.figure_number_suffix = ':';
  config.table_number_suffix = ':';
  config.figure_label = "Figure";
  config.table_label = "Table";
  config.toc_lines_per_page = 60;
  config.figure_list_lines_per_page = 60;
  config.table_list_lines_per_page = 60;
  config.toc_page_heading = "Contents";
  config.figure_list_page_heading = "List of figures";
  config.table_list_page_heading = "List of tables";
  // Two characters, which is the most that the comment on this key allows.
  config.line_end = "\r\n";
  return config;
}

// ----------------------------------------------------------------------------------------
// Compiling settings text

namespace {

// Each name carries its article so that it fits straight into a message such as `toc must be a
// table, not an integer`.
std::string_view type_name(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a float";
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date-time";
    default:
      return "nothing";
  }
}

// Serves a single run: the block and the errors build up in its members and are never reset, so a
// second compile on the same object would start from the leftovers of the first.
class Compiler {
 public:
  explicit Compiler(std::string_view source_name) : source_name_(source_name) {}

  CompileResult compile(std::string_view text) {
    toml::table root;
    try {
      // toml++ throws at the first syntax error, and without a parsed tree there is nothing more
      // to check, so that error is reported alone.
      root = toml::parse(text, source_name_);
    } catch (const toml::parse_error& error) {
      add_error(error.source(), std::string(error.description()));
      return finish();
    }
    // First pass, over what the file contains: it finds names that no key answers to. The passes
    // below go the other way, from the known keys into the file, and would never notice such
    // names.
    for (auto&& [name, node] : root) {
      const bool known =
          std::find(std::begin(kGroups), std::end(kGroups), name.str()) != std::end(kGroups);
      if (!known) {
        add_error(name.source(), "unknown table [" + std::string(name.str()) +
                                     "]; the tables are markers, attributes, levels, toc, "
                                     "figures, tables, pages and listings");
      } else if (!node.is_table()) {
        add_error(node.source(), std::string(name.str()) + " must be a table, not " +
                                     std::string(type_name(node)));
      } else {
        check_unknown_keys(*node.as_table(), name.str());
      }
    }
    // The attribute table first, so that the sets can be checked against it.
    for (const Key& key : keys()) {
      if (key.kind == Kind::AttributeTable) compile_key(root, key);
    }
    for (const Key& key : keys()) {
      if (key.kind != Kind::AttributeTable) compile_key(root, key);
    }
    // Runs last because it compares the second and third lead-in characters already stored in
    // config_.
    check_lead_ins(root);
    return finish();
  }

 private:
  struct Error {
    toml::source_position where;
    std::string text;
  };

  void add_error(const toml::source_region& where, const std::string& message) {
    // Gives the form compilers use, for example `book.toml:3:5: error: ...`, which many editors
    // can jump to.
    errors_.push_back({where.begin, source_name_ + ":" + std::to_string(where.begin.line) + ":" +
                                        std::to_string(where.begin.column) +
                                        ": error: " + message});
  }

  // The errors in the order of the file, whatever order the keys were checked in.
  CompileResult finish() {
    // The sort is stable, so errors at the same position stay in the order in which they were
    // found.
    std::stable_sort(errors_.begin(), errors_.end(), [](const Error& a, const Error& b) {
      return a.where.line != b.where.line ? a.where.line < b.where.line
                                          : a.where.column < b.where.column;
    });
    CompileResult result;
    for (Error& error : errors_) result.errors.push_back(std::move(error.text));
    // A block is handed out only when there are no errors, so a caller can test the block alone
    // and never sees a partly filled one.
    if (result.errors.empty()) result.block = encode_config_block(config_);
    return result;
  }

  // Looks one key up and stores its value in config_. A value that fails its check adds an error
  // and leaves the member as it was, and the remaining keys are still checked, so one run can
  // report many mistakes.
  void compile_key(toml::table& root, const Key& key) {
    toml::table* group = root[key.group].as_table();
    // Looking a name up in toml++ inserts nothing, so an absent group gives null here. A group
    // that is not a table does too, and compile has already reported it.
    if (group == nullptr) return;
    toml::node* node = group->get(key.field->name);
    if (node == nullptr) return;  // a key left out keeps the value 0
    const std::string path = std::string(key.group) + "." + std::string(key.field->name);
    switch (key.kind) {
      case Kind::Int16:
        if (auto value = int16_value(*node, path)) config_.*key.int16 = *value;
        break;
      case Kind::SwitchNonZero:
      case Kind::SwitchExactlyOne:
        if (auto* value = node->as_boolean()) {
          // Storing exactly 1 counts as on under both switch rules, nonzero and exactly one.
          config_.*key.int16 = value->get() ? 1 : 0;
        } else {
          wrong_type(*node, path, "a boolean (true or false)");
        }
        break;
      case Kind::Char:
        if (auto value = char_value(*node, path)) config_.*key.byte = *value;
        break;
      case Kind::Text:
        // A text keeps room for its ending 0 byte; only the attribute sequences may fill
        // their fields.
        if (auto value = text_value(*node, path, key.field->size - 1)) config_.*key.text = *value;
        break;
      case Kind::Set:
        if (auto value = set_value(*node, path)) config_.*key.set = *value;
        break;
      case Kind::SetList:
        // Passes the member itself instead of taking a result, so the levels that are right are
        // stored even when another level fails.
        compile_set_list(*node, path, config_.*key.sets);
        break;
      case Kind::AttributeTable:
        compile_attribute_table(*node, path);
        break;
      case Kind::LevelStyles:
        compile_level_styles(*node, path);
        break;
    }
  }

  // A key is known only within its own group: toc_indent under [pages] is an error even though
  // [toc] has such a key.
  void check_unknown_keys(const toml::table& group, std::string_view group_name) {
    for (auto&& [name, node] : group) {
      bool known = false;
      for (const Key& key : keys())
        known = known || (key.group == group_name && key.field->name == name.str());
      if (!known) {
        add_error(name.source(),
                  "unknown key " + std::string(group_name) + "." + std::string(name.str()));
      }
    }
  }

  // The names inside an inline table are not in keys(), so the caller lists the ones it accepts.
  // An unknown name is reported, but the rest of the entry is still compiled.
  void check_keys_of_entry(const toml::table& table, const std::string& path,
                           std::initializer_list<std::string_view> allowed) {
    for (auto&& [name, node] : table) {
      if (std::find(allowed.begin(), allowed.end(), name.str()) == allowed.end()) {
        add_error(name.source(), "unknown key " + std::string(name.str()) + " in " + path);
      }
    }
  }

  // The wanted text must bring its own article, since it goes straight into `must be ..., not
  // ...`.
  void wrong_type(const toml::node& node, const std::string& path, std::string_view wanted) {
    add_error(node.source(),
              path + " must be " + std::string(wanted) + ", not " + std::string(type_name(node)));
  }

  std::optional<std::int16_t> int16_value(const toml::node& node, const std::string& path) {
    const auto* value = node.as_integer();
    if (value == nullptr) {
      wrong_type(node, path, "an integer");
      return std::nullopt;
    }
    const std::int64_t v = value->get();
    // Checked on the 64-bit value before the cast; 40000 would otherwise turn into -25536 without
    // a word.
    if (v < -32768 || v > 32767) {
      add_error(node.source(),
                path + " = " + std::to_string(v) + " is outside the 16-bit range -32768 to 32767");
      return std::nullopt;
    }
    return static_cast<std::int16_t>(v);
  }

  // The bytes of a string: each character stands for the byte of the same code, so
  // only U+0000 to U+00FF can be written (as themselves or with \u00XX escapes).
  std::optional<std::string> bytes_value(const toml::node& node, const std::string& path) {
    const auto* value = node.as_string();
    if (value == nullptr) {
      wrong_type(node, path, "a string");
      return std::nullopt;
    }
    const std::string& utf8 = value->get();
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size();) {
      const auto lead = static_cast<unsigned char>(utf8[i]);
      std::uint32_t code = lead;
      std::size_t length = 1;
      // The lead byte of a UTF-8 sequence tells its length and holds the top bits of the
      // character. For U+00E9, bytes C3 A9, the length is 2 and the top bits are 3.
      if (lead >= 0xF0) {
        code = lead & 0x07u;
        length = 4;
      } else if (lead >= 0xE0) {
        code = lead & 0x0Fu;
        length = 3;
      } else if (lead >= 0xC0) {
        code = lead & 0x1Fu;
        length = 2;
      }
      // Each further byte adds six bits: 3 shifted left by six, joined with 0x29 from A9, gives
      // 0xE9. The test against the size keeps the loop inside the string.
      for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
        code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
      }
      i += length;
      // Only characters up to U+00FF fit in a byte. The euro sign, U+20AC, is refused here instead
      // of losing its upper bits.
      if (code > 0xFF) {
        char text[16];
        (void)std::snprintf(text, sizeof text, "U+%04X", code);
        add_error(node.source(), path + " holds the character " + text +
                                     ", which is not a single byte (U+0000 to U+00FF)");
        return std::nullopt;
      }
      // In the stored block a 0 ends a text or a set and stands for no character, so a 0 within a
      // string would cut off whatever follows it.
      if (code == 0) {
        add_error(node.source(), path + " cannot hold a 0 byte");
        return std::nullopt;
      }
      bytes.push_back(static_cast<char>(code));
    }
    return bytes;
  }

  std::optional<std::string> text_value(const toml::node& node, const std::string& path,
                                        std::size_t limit) {
    auto bytes = bytes_value(node, path);
    // The length is counted after conversion, in stored bytes: a character such as U+00E9 counts
    // once, although it takes two bytes in the settings file.
    if (bytes && bytes->size() > limit) {
      add_error(node.source(), path + " is " + std::to_string(bytes->size()) +
                                   " characters long; at most " + std::to_string(limit) + " fit");
      return std::nullopt;
    }
    return bytes;
  }

  // An empty optional means that an error was reported, while a value of 0 means that the string
  // was empty. Callers have to keep the two apart.
  std::optional<unsigned char> char_value(const toml::node& node, const std::string& path) {
    auto bytes = bytes_value(node, path);
    if (!bytes) return std::nullopt;
    if (bytes->size() > 1) {
      add_error(node.source(),
                path + " must be one character or \"\", not " + std::to_string(bytes->size()));
      return std::nullopt;
    }
    return bytes->empty() ? 0 : static_cast<unsigned char>((*bytes)[0]);
  }

  // Accepts the whole string or nothing, so a set with one bad code is never stored in part. The
  // order of the letters is kept.
  std::optional<AttributeSet> set_value(const toml::node& node, const std::string& path) {
    auto letters = bytes_value(node, path);
    if (!letters) return std::nullopt;
    AttributeSet set;
    if (letters->size() > set.codes.size()) {
      // The 6 in this text is written by hand while the test uses the size of the set, so both
      // must change together.
      add_error(node.source(),
                path + " names " + std::to_string(letters->size()) + " codes; at most 6 fit");
      return std::nullopt;
    }
    for (std::size_t i = 0; i < letters->size(); ++i) {
      const auto code = static_cast<unsigned char>((*letters)[i]);
      if (!is_code_letter(code)) {
        add_error(node.source(),
                  path + " names " + printable(code) + ", which is not a letter A-Z or a-z");
        return std::nullopt;
      }
      // Searches the attribute table as compiled so far, which is why compile handles that table
      // in a pass of its own before the sets.
      if (find_attribute(config_, code) == kNoAttribute) {
        add_error(node.source(), path + " names code " + printable(code) +
                                     ", which attributes.attribute_table does not hold");
        return std::nullopt;
      }
      set.codes[i] = code;
    }
    return set;
  }

  void compile_set_list(const toml::node& node, const std::string& path,
                        std::array<AttributeSet, 9>& sets) {
    const auto* array = node.as_array();
    if (array == nullptr) {
      wrong_type(node, path, "an array of code strings, level 1 first");
      return;
    }
    // A list that is too long is refused as a whole; a shorter one is fine and leaves the
    // remaining levels as they were.
    if (array->size() > sets.size()) {
      add_error(node.source(), path + " has " + std::to_string(array->size()) +
                                   " entries; there are only nine levels");
      return;
    }
    for (std::size_t i = 0; i < array->size(); ++i) {
      // Levels count from 1 in messages, so index 0 is reported as level 1.
      const std::string level_path = path + " (level " + std::to_string(i + 1) + ")";
      if (auto set = set_value(*array->get(i), level_path)) sets[i] = *set;
    }
  }

  // Fills the table entry by entry. A bad entry is reported and skipped while the later ones are
  // still read, each at its own index, so the numbers in messages match the order in the file.
  void compile_attribute_table(const toml::node& node, const std::string& path) {
    const auto* array = node.as_array();
    if (array == nullptr) {
      wrong_type(node, path, "an array of tables");
      return;
    }
    if (array->size() > config_.attribute_table.size()) {
      add_error(node.source(),
                path + " has " + std::to_string(array->size()) + " entries; at most 15 fit");
      return;
    }
    for (std::size_t i = 0; i < array->size(); ++i) {
      const toml::node& element = *array->get(i);
      const std::string entry_path = path + " entry " + std::to_string(i + 1);
      const auto* table = element.as_table();
      if (table == nullptr) {
        wrong_type(element, entry_path, "a table");
        continue;
      }
      check_keys_of_entry(*table, entry_path, {"code", "on_sequence", "off_sequence"});
      AttributeEntry entry;
      const toml::node* code = table->get("code");
      if (code == nullptr) {
        add_error(element.source(), entry_path + " needs a code");
        continue;
      }
      auto letter = char_value(*code, entry_path + " code");
      if (!letter) continue;
      // An empty code also ends up here: char_value gives 0 for it, which is no letter, and the
      // message shows it as 0x00.
      if (!is_code_letter(*letter)) {
        add_error(code->source(),
                  entry_path + " code " + printable(*letter) + " is not a letter A-Z or a-z");
        continue;
      }
      // Only earlier entries are compared, so the error falls on the later one. With B, U, B the
      // third entry is said to repeat entry 1.
      for (std::size_t k = 0; k < i; ++k) {
        if (config_.attribute_table[k].code == *letter) {
          add_error(code->source(), entry_path + " code " + printable(*letter) + " repeats entry " +
                                        std::to_string(k + 1) + ", so no set could reach it");
        }
      }
      entry.code = *letter;
      // Both sequences are optional. Their limit is the full field size, one byte more than
      // compile_key allows an ordinary text of that size.
      if (const toml::node* on = table->get("on_sequence")) {
        if (auto bytes = text_value(*on, entry_path + " on_sequence", L::kOnSequence.size)) {
          entry.on_sequence = *bytes;
        }
      }
      if (const toml::node* off = table->get("off_sequence")) {
        if (auto bytes = text_value(*off, entry_path + " off_sequence", L::kOffSequence.size)) {
          entry.off_sequence = *bytes;
        }
      }
      // The entry is stored even when one of its sequences was refused, so that its code is in the
      // table when the sets are checked.
      config_.attribute_table[i] = entry;
    }
  }

  void compile_level_styles(const toml::node& node, const std::string& path) {
    const auto* array = node.as_array();
    if (array == nullptr) {
      wrong_type(node, path, "an array of tables, level 1 first");
      return;
    }
    if (array->size() > config_.level_styles.size()) {
      add_error(node.source(), path + " has " + std::to_string(array->size()) +
                                   " entries; there are only nine levels");
      return;
    }
    for (std::size_t i = 0; i < array->size(); ++i) {
      const toml::node& element = *array->get(i);
      const std::string level_path = path + " (level " + std::to_string(i + 1) + ")";
      const auto* table = element.as_table();
      if (table == nullptr) {
        wrong_type(element, level_path, "a table");
        continue;
      }
      check_keys_of_entry(*table, level_path, {"separator", "style"});
      // A reference into config_, so a separator or style that is left out or refused keeps the
      // value already there.
      LevelStyle& level = config_.level_styles[i];
      if (const toml::node* separator = table->get("separator")) {
        if (auto c = char_value(*separator, level_path + " separator")) level.separator = *c;
      }
      if (const toml::node* style = table->get("style")) compile_style(*style, level_path, level);
    }
  }

  void compile_style(const toml::node& node, const std::string& level_path, LevelStyle& level) {
    const std::string path = level_path + " style";
    if (const auto* name = node.as_string()) {
      // The position of the matching name is the stored value: `upper_alpha` is found at index 3
      // and stored as 3. Names are compared exactly, so `Decimal` is not accepted.
      for (std::size_t s = 0; s < std::size(kStyleNames); ++s) {
        if (name->get() == kStyleNames[s]) {
          level.style = static_cast<NumberStyle>(s);
          return;
        }
      }
      add_error(node.source(), path + " \"" + name->get() +
                                   "\" is not decimal, upper_roman, lower_roman, upper_alpha "
                                   "or lower_alpha");
    } else if (const auto* number = node.as_integer()) {
      // A number stands for the stored byte itself; values other than 0-4 count as decimal.
      if (number->get() < -128 || number->get() > 127) {
        add_error(node.source(), path + " = " + std::to_string(number->get()) +
                                     " is outside the 8-bit range -128 to 127");
      } else {
        level.style = static_cast<NumberStyle>(number->get());
      }
    } else {
      wrong_type(node, path, "a style name");
    }
  }

  // Checks the rules that join several keys, which compile_key cannot do while it looks at one key
  // at a time. It also runs when [markers] is missing altogether, because the first character is
  // required.
  void check_lead_ins(toml::table& root) {
    toml::table* markers = root["markers"].as_table();
    const toml::node* first = markers != nullptr ? markers->get("lead_in_1") : nullptr;
    // A lead_in_1 of the wrong kind has had its error already.
    const bool empty = first != nullptr && first->is_string() && first->as_string()->get().empty();
    if (first == nullptr || empty) {
      toml::source_region where;
      where.begin = {1, 1};
      if (first != nullptr) {
        where = first->source();
      } else if (markers != nullptr) {
        where = markers->source();
      }
      add_error(where, "markers.lead_in_1 is required: every marker begins with it");
    }
    // For example, lead_in_1 = "." with lead_in_3 = "x" and no lead_in_2 is refused.
    if (config_.lead_in_2 == 0 && config_.lead_in_3 != 0) {
      // markers cannot be null here, since a lead_in_3 other than 0 can only have been read from
      // that table.
      add_error(markers->get("lead_in_3")->source(),
                "markers.lead_in_3 is set but lead_in_2 is empty, so it would never be used");
    }
  }

  // An owned copy, used as the start of every error line.
  std::string source_name_;
  ConfigBlock config_;
  std::vector<Error> errors_;
};

}  // namespace

// Uses a fresh Compiler for each call, so no errors or values carry over between files.
// source_name only labels the errors; no file is opened here.
CompileResult compile_settings(std::string_view text, std::string_view source_name) {
  return Compiler(source_name).compile(text);
}

}  // namespace kelvidor::cfg
