/*
 * Builds Markdown tables from the configuration fields and layout constants and splices them into
 * a document. regenerate_docs looks for marked parts, and the name in each marker chooses
 * settings_reference or layout_reference, whose text replaces what stood between the markers. Both
 * tables read kConfigFields, so a changed field shows up in both.
 */
#include "config_docs.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "config/config_fields.hpp"
#include "settings_writer.hpp"

namespace kelvidor::cfg {

namespace {

std::string number(std::size_t n) { return std::to_string(n); }

std::string code(std::string_view text) { return "`" + std::string(text) + "`"; }

// What a key takes: its TOML type and range.
std::string value_kind(const ConfigField& field) {
  using Limits = std::numeric_limits<std::int16_t>;
  switch (field.meaning) {
    case Meaning::Integer:
      return "integer, " + std::to_string(Limits::min()) + " to " + std::to_string(Limits::max());
    case Meaning::SwitchNonZero:
      return "switch, `true` or `false`; any stored value but 0 is on";
    case Meaning::SwitchExactlyOne:
      return "switch, `true` or `false`; only a stored 1 is on";
    case Meaning::Character:
      return std::string("one character or `\"\"`") + (field.required.empty() ? "" : ", required");
    case Meaning::Text:
      // One byte less than the field, which leaves room for the ending 0: a field of 26 bytes is
      // described as taking 25 characters.
      return "text of at most " + number(field.size - 1) + " characters";
    case Meaning::AttributeTable:
      return "array of at most " + number(kAttributeTableLength) + " tables `{ " +
             std::string(layout::kCode.name) + ", " + std::string(layout::kOnSequence.name) + ", " +
             std::string(layout::kOffSequence.name) +
             " }`: a code letter and sequences of at most " + number(layout::kOnSequence.size) +
             " and " + number(layout::kOffSequence.size) + " bytes";
    case Meaning::AttributeSet:
      return "string of at most " + number(kSetCodeCount) + " codes";
    case Meaning::LevelSets:
      return "array of at most " + number(kLevelCount) + " code strings, level 1 first";
    case Meaning::LevelStyles:
      return "array of at most " + number(kLevelCount) + " tables `{ " +
             std::string(layout::kSeparator.name) + ", " + std::string(layout::kStyle.name) +
             " }`, level 1 first";
    case Meaning::Signature:
      return "";
  }
  return "";
}

std::string default_text(const ConfigField& field, const ConfigBlock& defaults) {
  if (field.meaning == Meaning::LevelStyles) {
    // Nine equal entries say more as one.
    ConfigBlock one;
    auto& styles = one.*std::get<StylesMember>(field.member);
    styles = {};
    styles[0] = field.fallback.level_style;
    std::string entry = settings_value(field, one, true);
    // With the first brace at index p, taking p characters from index 1 ends exactly on that
    // brace. For `[{ a }` p is 5, and the result is `{ a }`: the bracket goes and both braces
    // stay.
    entry = entry.substr(1, entry.find('}'));
    return "every level " + code(entry);
  }
  return code(settings_value(field, defaults, true));
}

}  // namespace

std::string settings_reference() {
  const ConfigBlock defaults = default_config();
  std::string out;
  for (std::string_view group : kSettingsGroups) {
    out += "### [" + std::string(group) + "]\n\n";
    out += "| Key | Value | Default | Effect |\n|---|---|---|---|\n";
    for (const ConfigField& field : kConfigFields) {
      // A field whose group is in none of kSettingsGroups gets no row here, though
      // layout_reference still lists it.
      if (field.group != group) continue;
      out += "| " + code(field.name) + " | " + value_kind(field) + " | " +
             default_text(field, defaults) + " | " + std::string(field.description) + " |\n";
    }
    out += "\n";
  }
  // Each group ends with a blank line; the last one is dropped so that the text ends right after
  // its final row.
  out.pop_back();
  return out;
}

std::string layout_reference() {
  struct Row {
    std::size_t offset;
    std::size_t size;
    std::string field;
  };
  std::vector<Row> rows;
  rows.reserve(kConfigFields.size() + std::size(layout::kUnreadGaps));
  for (const ConfigField& field : kConfigFields)
    rows.push_back({field.offset, field.size, code(field.name)});
  for (const layout::Gap& gap : layout::kUnreadGaps)
    rows.push_back({gap.offset, gap.size, "not read"});
  // Fields and gaps were appended as two separate runs, so the sort is what puts each gap between
  // its neighbours.
  std::sort(rows.begin(), rows.end(),
            [](const Row& a, const Row& b) { return a.offset < b.offset; });
  std::string out = "| Offset | Size | Field |\n|---|---|---|\n";
  for (const Row& row : rows) {
    out += "| " + number(row.offset) + " | " + number(row.size) + " | " + row.field + " |\n";
  }
  return out;
}

std::optional<std::string> regenerate_docs(std::string_view document) {
  static constexpr std::string_view kBegin = "<!-- generated: ";
  static constexpr std::string_view kEnd = "<!-- end generated -->";
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t begin = document.find(kBegin, at);
    if (begin == std::string_view::npos) break;
    const std::size_t name_end = document.find(" -->\n", begin);
    const std::size_t end = document.find(kEnd, begin);
    // A part that is not closed, or whose end marker comes before the end of its own opening
    // marker, fails the whole document rather than being copied half done.
    if (name_end == std::string_view::npos || end == std::string_view::npos || end < name_end) {
      return std::nullopt;
    }
    // For `<!-- generated: layout -->` at index 0 the prefix takes 16 characters and name_end is
    // 22, which leaves the 6 characters of `layout`.
    const std::string_view name =
        document.substr(begin + kBegin.size(), name_end - begin - kBegin.size());
    std::string part;
    if (name == "settings") {
      part = settings_reference();
    } else if (name == "layout") {
      part = layout_reference();
    } else {
      return std::nullopt;
    }
    // The 5 is the length of ` -->` with its newline, so the opening marker is copied whole and
    // the new table starts on its own line.
    out += document.substr(at, name_end + 5 - at);
    out += part;
    // The old table is skipped, while the end marker is left to be copied with the text that
    // follows it.
    at = end;
  }
  // Any replaced part moves `at` past 0, so 0 here means the document held no marker at all.
  if (at == 0) return std::nullopt;
  out += document.substr(at);
  return out;
}

}  // namespace kelvidor::cfg
