/*
 * Writes a configuration as commented TOML by walking the table of configuration fields. For each
 * field, write_settings puts out a group header where the group changes, the wrapped description,
 * and then the key with the text from settings_value. That function picks the member pointer and
 * the notation by the meaning of the field, and builds strings and lists with the helpers here.
 * Nothing is kept between calls.
 */
#include "settings_writer.hpp"

#include <vector>

#include "config/attributes.hpp"
#include "settings_text.hpp"

namespace kelvidor::cfg {

namespace {

std::string quote_codes(const AttributeSet& set) {
  std::string letters;
  // Codes after the first 0 are not written, even if they are not 0.
  for (unsigned char c : set.codes) {
    if (c == 0) break;
    letters.push_back(static_cast<char>(c));
  }
  return quote_bytes(letters);
}

// A known style is written by name, such as 2 as "lower_roman"; a value outside the table, such as
// 7 or -1, as a bare number, so that it is not lost.
std::string style_value(std::int8_t style) {
  if (style >= 0 && static_cast<std::size_t>(style) < kStyleNames.size()) {
    return "\"" + std::string(kStyleNames[static_cast<unsigned char>(style)]) + "\"";
  }
  return std::to_string(style);
}

// The entries of a list: on one line, or each on its own line.
std::string list(const std::vector<std::string>& items, bool one_line) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    // TOML allows a comma after the last entry of an array, so with a line per entry the last one
    // needs no special case.
    out += one_line ? (i == 0 ? "" : ", ") + items[i] : "\n  " + items[i] + ",";
  }
  return out + (one_line ? "]" : "\n]");
}

// The description, with the limits of the value where they are not plain.
std::string comment_of(const ConfigField& field) {
  std::string comment(field.description);
  if (field.meaning == Meaning::Text) {
    // The size counts one byte more than the text may use: a size of 11 gives "at most 10
    // characters".
    comment += ", at most " + std::to_string(field.size - 1) + " characters";
  } else if (field.meaning == Meaning::AttributeTable) {
    comment += "; at most " + std::to_string(kAttributeTableLength) +
               ", with sequences of at most " + std::to_string(layout::kOnSequence.size) + " and " +
               std::to_string(layout::kOffSequence.size) + " bytes";
  } else if (field.meaning == Meaning::LevelStyles) {
    comment += ":";
    for (std::size_t i = 0; i < kStyleNames.size(); ++i) {
      comment += (i == 0                        ? " "
                  : i + 1 == kStyleNames.size() ? " or "
                                                : ", ") +
                 std::string(kStyleNames[i]);
    }
  }
  if (!field.required.empty()) comment += "; required";
  return comment;
}

// "# " lines of at most 88 columns, broken between words.
std::string comment_lines(const std::string& text) {
  // The two columns taken off are those of the "# " in front of each line.
  constexpr std::size_t kWidth = 88 - 2;
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.size();
    if (end - at > kWidth) {
      // The search may hit the space right after the 86th character, so a line can be filled
      // exactly. A space at or before the start of the line is of no use; the text is then cut at
      // the full width, which also makes sure that the loop moves on.
      end = text.rfind(' ', at + kWidth);
      if (end == std::string::npos || end <= at) end = at + kWidth;
    }
    out += "# " + text.substr(at, end - at) + "\n";
    // The space at the break is dropped, so that the next line does not start with it.
    at = end < text.size() && text[end] == ' ' ? end + 1 : end;
  }
  return out;
}

}  // namespace

std::string settings_value(const ConfigField& field, const ConfigBlock& config, bool one_line) {
  switch (field.meaning) {
    case Meaning::Integer:
      return std::to_string(config.*std::get<Int16Member>(field.member));
    case Meaning::SwitchNonZero:
      // The two kinds of switch differ for values other than 0 and 1: a stored 2 is true here but
      // false for SwitchExactlyOne below.
      return config.*std::get<Int16Member>(field.member) != 0 ? "true" : "false";
    case Meaning::SwitchExactlyOne:
      return config.*std::get<Int16Member>(field.member) == 1 ? "true" : "false";
    case Meaning::Character:
      // A character read only with another one is never consulted without it.
      if (field.only_with != nullptr && config.*field.only_with == 0) {
        return "\"\"";
      }
      return quote_char(config.*std::get<ByteMember>(field.member));
    case Meaning::Text:
    case Meaning::Signature:
      return quote_bytes(config.*std::get<TextMember>(field.member));
    case Meaning::AttributeSet:
      return quote_codes(config.*std::get<SetMember>(field.member));
    case Meaning::LevelSets: {
      std::vector<std::string> sets;
      for (const AttributeSet& set : config.*std::get<LevelSetsMember>(field.member)) {
        sets.push_back(quote_codes(set));
      }
      // The sets stay on one line whatever the caller asks for, as they are short strings.
      return list(sets, true);
    }
    case Meaning::AttributeTable: {
      // Only entries that a set can reach are written: the program finds the first
      // entry of a letter code, up to the first 0 code.
      const auto& table = config.*std::get<TableMember>(field.member);
      std::vector<std::string> entries;
      for (std::size_t i = 0; i < table.size() && table[i].code != 0; ++i) {
        // An entry counts only if the lookup of its code leads back to it. With the same code at
        // places 0 and 3 the lookup gives 0, so entry 3 is left out.
        if (find_attribute(config, table[i].code) != static_cast<std::int8_t>(i)) continue;
        entries.push_back("{ " + std::string(layout::kCode.name) + " = " +
                          quote_char(table[i].code) + ", " + std::string(layout::kOnSequence.name) +
                          " = " + quote_bytes(table[i].on_sequence) + ", " +
                          std::string(layout::kOffSequence.name) + " = " +
                          quote_bytes(table[i].off_sequence) + " }");
      }
      return list(entries, one_line);
    }
    case Meaning::LevelStyles: {
      std::vector<std::string> levels;
      for (const LevelStyle& level : config.*std::get<StylesMember>(field.member)) {
        levels.push_back("{ " + std::string(layout::kSeparator.name) + " = " +
                         quote_char(level.separator) + ", " + std::string(layout::kStyle.name) +
                         " = " + style_value(static_cast<std::int8_t>(level.style)) + " }");
      }
      return list(levels, one_line);
    }
  }
  // Reached only with a meaning that none of the cases names.
  return "";
}

std::string write_settings(const ConfigBlock& config, std::string_view header) {
  std::string out(header);
  std::string_view group;
  for (const ConfigField& field : kConfigFields) {
    // A field without a group gets no key in the settings text.
    if (field.group.empty()) continue;
    // TOML forbids defining a table twice, so the fields of a group must stand together in
    // kConfigFields; a group that came up again would get a second header.
    if (field.group != group) {
      out += (group.empty() ? "[" : "\n[") + std::string(field.group) + "]\n";
      group = field.group;
    }
    out += comment_lines(comment_of(field));
    out += std::string(field.name) + " = " + settings_value(field, config, false) + "\n";
  }
  return out;
}

}  // namespace kelvidor::cfg
