/*
 * Turns settings text into either an encoded configuration block or a list of errors with their
 * positions. One Compiler object handles one text: it refuses overly deep keys, parses, checks
 * table and key names, and then writes the values over the defaults held in config_. The field
 * table kConfigFields drives this work, and a field's meaning selects both the conversion and the
 * member of config_ that receives the result. The attribute table has to be compiled before the
 * sets, and the checks between fields come last because they read the finished configuration. A
 * bad value adds an error and leaves the work going, so one run can report many mistakes; a block
 * is encoded only if none were found.
 */
#include "settings_compiler.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <limits>

#include "config/attributes.hpp"
#include "config/config_fields.hpp"
#include "key_depth.hpp"
#include "settings_text.hpp"
#include "suggest.hpp"

namespace kelvidor::cfg {

namespace {

// The article is part of each result, because callers place it straight into messages such as "x
// must be a string, not an integer".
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

// "a, b and c"
template <typename Names>
std::string spoken_list(const Names& names, std::string_view last_joint) {
  std::string out;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    // The last joint goes only before the final name: three names joined with " and " get ", " at
    // index 1 and " and " at index 2. A single name gets no joint, and two names get only the last
    // one.
    if (i > 0) out += i + 1 == std::size(names) ? std::string(last_joint) : ", ";
    out += std::string(names[i]);
  }
  return out;
}

// Joins table and key with a dot, as in "group.name". Messages use this form, and nearest_key
// builds its candidates in the same form so that the two can be compared.
std::string path_of(const ConfigField& field) {
  return std::string(field.group) + "." + std::string(field.name);
}

const std::string kLevels = std::to_string(kLevelCount);
constexpr std::string_view kCheckerTable = "check";

// Meant for a single compile call: errors_ and config_ are not reset between calls, and finish
// moves the error texts out.
class Compiler {
 public:
  explicit Compiler(std::string_view source_name) : source_name_(source_name) {}

  CompileResult compile(std::string_view text) {
    // Before the parser, which would overflow its stack on such a key.
    if (const std::optional<KeyPlace> deep = find_deep_key(text)) {
      // Only the start of the region is filled in, since add_error reads nothing else of it.
      toml::source_region where;
      where.begin = {static_cast<toml::source_index>(deep->line),
                     static_cast<toml::source_index>(deep->column)};
      add_error(where, "a key of more than " + std::to_string(kMostKeyParts) +
                           " dotted parts; settings tables nest far less deep");
      // An early return through finish is sound only after an error was added; without one, finish
      // would encode config_ before the defaults were put into it.
      return finish();
    }
    // The parser throws at the first syntax error, so such an error is reported alone and none of
    // the checks below run.
    try {
      root_ = toml::parse(text, source_name_);
    } catch (const toml::parse_error& error) {
      add_error(error.source(), std::string(error.description()));
      return finish();
    }
    // Names are checked before values are read, because the later passes look up known fields only
    // and would silently pass over a misspelt table or key.
    for (auto&& [name, node] : root_) {
      // kelvidor-check's own table, which kelvidor-check reads and checks.
      if (name.str() == kCheckerTable) continue;
      const bool known = std::find(kSettingsGroups.begin(), kSettingsGroups.end(), name.str()) !=
                         kSettingsGroups.end();
      if (!known) {
        // An unknown name is reported at the key, whereas a known name with the wrong kind of
        // value is reported at the value.
        add_error(name.source(), "unknown table [" + std::string(name.str()) +
                                     "]; the tables are " + spoken_list(kSettingsGroups, " and "));
      } else if (!node.is_table()) {
        add_error(node.source(), std::string(name.str()) + " must be a table, not " +
                                     std::string(type_name(node)));
      } else {
        check_unknown_keys(*node.as_table(), name.str());
      }
    }
    // Keys left out of the text keep these defaults, so they must be in place before the first
    // field is written.
    config_ = default_config();
    // The attribute table first, so that the sets can be checked against it.
    for (const ConfigField& field : kConfigFields) {
      if (field.meaning == Meaning::AttributeTable && node_of(field) != nullptr) {
        // Clearing also empties the default sets. Otherwise they could name codes that the table
        // given in the text does not hold.
        clear_attributes();
        compile_attribute_table(*node_of(field), path_of(field), field);
      }
    }
    for (const ConfigField& field : kConfigFields) {
      // The attribute table was compiled by the loop above, and a field without a group has no key
      // in the text.
      if (field.meaning == Meaning::AttributeTable || field.group.empty()) continue;
      if (const toml::node* node = node_of(field)) compile_field(*node, field);
    }
    // These checks compare fields with each other, so they wait until each field has its final
    // value, whichever order the fields are listed in.
    for (const ConfigField& field : kConfigFields) check_needs(field);
    return finish();
  }

 private:
  struct Error {
    toml::source_position where;
    std::string text;
  };

  void add_error(const toml::source_region& where, const std::string& message) {
    errors_.push_back({where.begin, source_name_ + ":" + std::to_string(where.begin.line) + ":" +
                                        std::to_string(where.begin.column) +
                                        ": error: " + message});
  }

  // The errors in the order of the file, whatever order the keys were checked in.
  CompileResult finish() {
    // The sort is stable, so several errors at one position stay in the order in which they were
    // found.
    std::stable_sort(errors_.begin(), errors_.end(), [](const Error& a, const Error& b) {
      return a.where.line != b.where.line ? a.where.line < b.where.line
                                          : a.where.column < b.where.column;
    });
    CompileResult result;
    for (Error& error : errors_) result.errors.push_back(std::move(error.text));
    // After an error config_ may mix defaults with values from the text, so it is encoded only
    // when the list is empty.
    if (result.errors.empty()) result.block = encode_config_block(config_);
    return result;
  }

  // Looking up a missing key in root_ inserts nothing. The result is null both for an absent table
  // and for a value that is not a table, and compile has already reported the latter.
  toml::table* group_of(const ConfigField& field) { return root_[field.group].as_table(); }

  // Null means that the text does not set the field, either because the key is absent or because
  // its whole table is.
  const toml::node* node_of(const ConfigField& field) {
    toml::table* group = group_of(field);
    return group == nullptr ? nullptr : group->get(field.name);
  }

  // Settings with their own attribute table start from no attributes at all.
  void clear_attributes() {
    // Each field's member is a variant of member pointers, and its meaning must agree with the
    // alternative held: std::get throws on a mismatch. The same pairing is relied on in
    // compile_field.
    for (const ConfigField& field : kConfigFields) {
      if (field.meaning == Meaning::AttributeTable) {
        (config_.*std::get<TableMember>(field.member)) = {};
      } else if (field.meaning == Meaning::AttributeSet) {
        (config_.*std::get<SetMember>(field.member)) = {};
      } else if (field.meaning == Meaning::LevelSets) {
        (config_.*std::get<LevelSetsMember>(field.member)) = {};
      }
    }
  }

  // Writes one value from the text into config_. When a conversion fails it has already added its
  // error, and the member keeps the value it had.
  void compile_field(const toml::node& node, const ConfigField& field) {
    const std::string path = path_of(field);
    switch (field.meaning) {
      case Meaning::Integer:
        if (auto value = int16_value(node, path))
          config_.*std::get<Int16Member>(field.member) = *value;
        break;
      case Meaning::SwitchNonZero:
      case Meaning::SwitchExactlyOne:
        if (const auto* value = node.as_boolean()) {
          // Storing 1 serves both kinds of switch, as it is non-zero and also exactly one; 0 means
          // off for both.
          config_.*std::get<Int16Member>(field.member) = value->get() ? 1 : 0;
        } else {
          wrong_type(node, path, "a boolean (true or false)");
        }
        break;
      case Meaning::Character:
        if (auto value = char_value(node, path))
          config_.*std::get<ByteMember>(field.member) = *value;
        break;
      case Meaning::Text:
        // A text keeps room for its ending 0 byte; only the attribute sequences may fill
        // their fields.
        if (auto value = text_value(node, path, field.size - 1)) {
          config_.*std::get<TextMember>(field.member) = *value;
        }
        break;
      case Meaning::AttributeSet:
        if (auto value = set_value(node, path)) config_.*std::get<SetMember>(field.member) = *value;
        break;
      case Meaning::LevelSets:
        // The level arrays are passed by reference and filled entry by entry, so levels that the
        // text does not list keep their current values.
        compile_level_sets(node, path, config_.*std::get<LevelSetsMember>(field.member));
        break;
      case Meaning::LevelStyles:
        compile_level_styles(node, path, config_.*std::get<StylesMember>(field.member));
        break;
      case Meaning::AttributeTable:
      // Neither is handled here: the attribute table has its own earlier pass, and the signature
      // is written when the block is encoded.
      case Meaning::Signature:
        break;
    }
  }

  // A required field must be given and not be empty; a field read only with another
  // must not be set without it.
  void check_needs(const ConfigField& field) {
    const toml::node* node = node_of(field);
    if (!field.required.empty()) {
      // A value of the wrong kind has had its error already.
      const bool empty = node != nullptr && node->is_string() && node->as_string()->get().empty();
      if (node == nullptr || empty) {
        toml::source_region where;
        where.begin = {1, 1};
        if (node != nullptr) {
          where = node->source();
        } else if (const toml::table* group = group_of(field)) {
          where = group->source();
        }
        add_error(where, path_of(field) + " is required: " + std::string(field.required));
      }
    }
    if (field.only_with != nullptr && node != nullptr) {
      // only_with must name a field in the table, because the result is dereferenced unchecked.
      // Both fields must also be single bytes, as std::get<ByteMember> requires below.
      const ConfigField& other = *find_config_field(field.only_with);
      // This compares the final values, so a default in the other field counts as set. Giving this
      // field as "" stores 0 and raises no error.
      if (config_.*std::get<ByteMember>(other.member) == 0 &&
          config_.*std::get<ByteMember>(field.member) != 0) {
        add_error(node->source(), path_of(field) + " is set but " + std::string(other.name) +
                                      " is empty, so it would never be used");
      }
    }
  }

  void check_unknown_keys(const toml::table& group, std::string_view group_name) {
    for (auto&& [name, node] : group) {
      bool known = false;
      for (const ConfigField& field : kConfigFields) {
        // Table and name must both match, so a valid key placed in the wrong table is unknown
        // here; nearest_key then points to its proper table.
        known = known || (field.group == group_name && field.name == name.str());
      }
      if (!known) {
        const std::string key = std::string(group_name) + "." + std::string(name.str());
        add_error(name.source(), "unknown key " + key + nearest_key(key, name.str()));
      }
    }
  }

  // "; did you mean KEY?" for the known key an unknown one most likely meant: the same
  // name in another table, else the nearest by a slip or two. "" when none is near.
  static std::string nearest_key(std::string_view key, std::string_view name) {
    std::vector<std::string> keys;
    for (const ConfigField& field : kConfigFields) {
      keys.push_back(std::string(field.group) + "." + std::string(field.name));
      if (field.name == name) return "; did you mean " + keys.back() + "?";
    }
    // The candidates are views into keys, so keys must not grow from here on. Both lists share one
    // order, which lets the index found in candidates select from keys.
    const std::vector<std::string_view> candidates(keys.begin(), keys.end());
    const std::optional<std::size_t> best = check::closest_name(key, candidates);
    return best ? "; did you mean " + keys[*best] + "?" : std::string();
  }

  // Reports unknown keys but does not stop the caller, so the known keys of the same entry are
  // still compiled and checked.
  void check_keys_of_entry(const toml::table& table, const std::string& path,
                           std::initializer_list<std::string_view> allowed) {
    for (auto&& [name, node] : table) {
      if (std::find(allowed.begin(), allowed.end(), name.str()) == allowed.end()) {
        const std::vector<std::string_view> candidates(allowed.begin(), allowed.end());
        const std::optional<std::size_t> best = check::closest_name(name.str(), candidates);
        add_error(name.source(),
                  "unknown key " + std::string(name.str()) + " in " + path +
                      (best ? "; did you mean " + std::string(candidates[*best]) + "?" : ""));
      }
    }
  }

  void wrong_type(const toml::node& node, const std::string& path, std::string_view wanted) {
    add_error(node.source(),
              path + " must be " + std::string(wanted) + ", not " + std::string(type_name(node)));
  }

  // An integer of the range of T, or an error naming that range.
  template <typename T>
  std::optional<T> integer_value(const toml::node& node, const std::string& path) {
    // There is no conversion between kinds: a float such as 1.0 or a boolean gives null here and
    // is reported as the wrong type.
    const auto* value = node.as_integer();
    if (value == nullptr) {
      wrong_type(node, path, "an integer");
      return std::nullopt;
    }
    using Limits = std::numeric_limits<T>;
    const std::int64_t v = value->get();
    // TOML integers have 64 bits, so the range is tested before the cast below, which would
    // otherwise change the value. For int16_t, 32767 passes and 32768 is refused.
    if (v < Limits::min() || v > Limits::max()) {
      // Limits::digits leaves out the sign bit, hence the + 1: int16_t has 15 digits and is
      // reported as 16-bit, with the range -32768 to 32767.
      add_error(node.source(), path + " = " + std::to_string(v) + " is outside the " +
                                   std::to_string(Limits::digits + 1) + "-bit range " +
                                   std::to_string(Limits::min()) + " to " +
                                   std::to_string(Limits::max()));
      return std::nullopt;
    }
    return static_cast<T>(v);
  }

  std::optional<std::int16_t> int16_value(const toml::node& node, const std::string& path) {
    return integer_value<std::int16_t>(node, path);
  }

  std::optional<std::string> bytes_value(const toml::node& node, const std::string& path) {
    const auto* value = node.as_string();
    if (value == nullptr) {
      wrong_type(node, path, "a string");
      return std::nullopt;
    }
    // Callers measure length on the converted bytes and not on the UTF-8 text of the parser, in
    // which one character can take several bytes.
    BytesOfString result = bytes_of_string(value->get(), path);
    if (!result.bytes) add_error(node.source(), result.error);
    return result.bytes;
  }

  std::optional<std::string> text_value(const toml::node& node, const std::string& path,
                                        std::size_t limit) {
    auto bytes = bytes_value(node, path);
    // The limit is what the caller allows, not always the field size: a text field of 10 bytes is
    // passed as 9, while an attribute sequence passes its full size.
    if (bytes && bytes->size() > limit) {
      add_error(node.source(), path + " is " + std::to_string(bytes->size()) +
                                   " characters long; at most " + std::to_string(limit) + " fit");
      return std::nullopt;
    }
    return bytes;
  }

  std::optional<unsigned char> char_value(const toml::node& node, const std::string& path) {
    auto bytes = bytes_value(node, path);
    if (!bytes) return std::nullopt;
    if (bytes->size() > 1) {
      add_error(node.source(),
                path + " must be one character or \"\", not " + std::to_string(bytes->size()));
      return std::nullopt;
    }
    // An empty string is stored as 0, the value that check_needs treats as not set. The cast keeps
    // codes from 0x80 up positive where char is signed.
    return bytes->empty() ? 0 : static_cast<unsigned char>((*bytes)[0]);
  }

  std::optional<AttributeSet> set_value(const toml::node& node, const std::string& path) {
    auto letters = bytes_value(node, path);
    if (!letters) return std::nullopt;
    AttributeSet set;
    // The length is checked before the loop, which writes to set.codes by index without a further
    // bound.
    if (letters->size() > set.codes.size()) {
      add_error(node.source(), path + " names " + std::to_string(letters->size()) +
                                   " codes; at most " + std::to_string(set.codes.size()) + " fit");
      return std::nullopt;
    }
    for (std::size_t i = 0; i < letters->size(); ++i) {
      const auto code = static_cast<unsigned char>((*letters)[i]);
      if (!is_code_letter(code)) {
        add_error(node.source(),
                  path + " names " + printable(code) + ", which is not a letter A-Z or a-z");
        return std::nullopt;
      }
      // The lookup uses the table in config_, which is why that table is compiled first. If it
      // holds only B, the set "BU" is refused at U, and the caller keeps none of it.
      if (find_attribute(config_, code) == kNoAttribute) {
        add_error(node.source(), path + " names code " + printable(code) + ", which " +
                                     attribute_table_path() + " does not hold");
        return std::nullopt;
      }
      set.codes[i] = code;
    }
    return set;
  }

  // Takes the name from the field table, so messages that mention the attribute table follow a
  // change of its group or name.
  static std::string attribute_table_path() {
    for (const ConfigField& field : kConfigFields) {
      if (field.meaning == Meaning::AttributeTable) return path_of(field);
    }
    return "";
  }

  // An array of at most one entry per level, level 1 first.
  const toml::array* level_array(const toml::node& node, const std::string& path,
                                 std::string_view wanted) {
    const auto* array = node.as_array();
    if (array == nullptr) {
      wrong_type(node, path, wanted);
      return nullptr;
    }
    // Only too many entries are an error. A shorter array is accepted and covers the first levels.
    if (array->size() > kLevelCount) {
      add_error(node.source(), path + " has " + std::to_string(array->size()) +
                                   " entries; there are only " + kLevels + " levels");
      return nullptr;
    }
    return array;
  }

  // Levels count from 0 in the code and from 1 in messages: index 0 reads "(level 1)".
  static std::string level_path(const std::string& path, std::size_t level) {
    return path + " (level " + std::to_string(level + 1) + ")";
  }

  void compile_level_sets(const toml::node& node, const std::string& path,
                          std::array<AttributeSet, kLevelCount>& sets) {
    const toml::array* array = level_array(node, path, "an array of code strings, level 1 first");
    if (array == nullptr) return;
    for (std::size_t i = 0; i < array->size(); ++i) {
      // A bad entry leaves its level unchanged and the loop goes on. Levels without an entry keep
      // their default set, or an empty one if the text has its own attribute table.
      if (auto set = set_value(*array->get(i), level_path(path, i))) sets[i] = *set;
    }
  }

  void compile_attribute_table(const toml::node& node, const std::string& path,
                               const ConfigField& field) {
    // A reference into config_ itself, so that set_value finds the entries stored here when the
    // sets are compiled later.
    auto& table = config_.*std::get<TableMember>(field.member);
    const auto* array = node.as_array();
    if (array == nullptr) {
      wrong_type(node, path, "an array of tables");
      return;
    }
    if (array->size() > table.size()) {
      add_error(node.source(), path + " has " + std::to_string(array->size()) +
                                   " entries; at most " + std::to_string(table.size()) + " fit");
      return;
    }
    // Entry i goes into slot i even if earlier ones were rejected; a rejected entry leaves its
    // slot cleared, and the numbers in messages still match the text.
    for (std::size_t i = 0; i < array->size(); ++i) {
      const toml::node& element = *array->get(i);
      const std::string entry_path = path + " entry " + std::to_string(i + 1);
      const auto* entry_table = element.as_table();
      if (entry_table == nullptr) {
        wrong_type(element, entry_path, "a table");
        continue;
      }
      check_keys_of_entry(
          *entry_table, entry_path,
          {layout::kCode.name, layout::kOnSequence.name, layout::kOffSequence.name});
      AttributeEntry entry;
      const toml::node* code = entry_table->get(layout::kCode.name);
      if (code == nullptr) {
        add_error(element.source(), entry_path + " needs a " + std::string(layout::kCode.name));
        continue;
      }
      const std::string code_path = entry_path + " " + std::string(layout::kCode.name);
      auto letter = char_value(*code, code_path);
      if (!letter) continue;
      if (!is_code_letter(*letter)) {
        add_error(code->source(),
                  code_path + " " + printable(*letter) + " is not a letter A-Z or a-z");
        continue;
      }
      // Compares with the entries already stored. For the codes B, U, B, the third entry matches k
      // = 0 and is reported as repeating entry 1. The loop does not skip the entry, so its
      // sequences are checked as well.
      for (std::size_t k = 0; k < i; ++k) {
        if (table[k].code == *letter) {
          add_error(code->source(), code_path + " " + printable(*letter) + " repeats entry " +
                                        std::to_string(k + 1) + ", so no set could reach it");
        }
      }
      entry.code = *letter;
      sequence(*entry_table, entry_path, layout::kOnSequence, entry.on_sequence);
      sequence(*entry_table, entry_path, layout::kOffSequence, entry.off_sequence);
      // The entry is stored even if one of its sequences was refused. Its code is then known, and
      // sets that use it do not cause further errors.
      table[i] = entry;
    }
  }

  // An attribute's sequence may fill its field; one left out is empty.
  void sequence(const toml::table& entry, const std::string& entry_path, const layout::Field& part,
                std::string& into) {
    // The layout field supplies both the key to look for and the size limit, so the text and the
    // block layout share one definition.
    if (const toml::node* node = entry.get(part.name)) {
      if (auto bytes = text_value(*node, entry_path + " " + std::string(part.name), part.size)) {
        into = *bytes;
      }
    }
  }

  void compile_level_styles(const toml::node& node, const std::string& path,
                            std::array<LevelStyle, kLevelCount>& levels) {
    const toml::array* array = level_array(node, path, "an array of tables, level 1 first");
    if (array == nullptr) return;
    for (std::size_t i = 0; i < array->size(); ++i) {
      const toml::node& element = *array->get(i);
      const std::string at_level = level_path(path, i);
      const auto* table = element.as_table();
      if (table == nullptr) {
        wrong_type(element, at_level, "a table");
        continue;
      }
      check_keys_of_entry(*table, at_level, {layout::kSeparator.name, layout::kStyle.name});
      // Refers to the level as it stands in config_, so an entry that gives only a separator keeps
      // the default style, and the reverse.
      LevelStyle& level = levels[i];
      if (const toml::node* separator = table->get(layout::kSeparator.name)) {
        if (auto c =
                char_value(*separator, at_level + " " + std::string(layout::kSeparator.name))) {
          level.separator = *c;
        }
      }
      if (const toml::node* style = table->get(layout::kStyle.name)) {
        compile_style(*style, at_level + " " + std::string(layout::kStyle.name), level);
      }
    }
  }

  void compile_style(const toml::node& node, const std::string& path, LevelStyle& level) {
    if (const auto* name = node.as_string()) {
      // The position of a name becomes the enumerator's value, so kStyleNames must stay in the
      // order of NumberStyle. The comparison is exact, including upper and lower case.
      for (std::size_t s = 0; s < kStyleNames.size(); ++s) {
        if (name->get() == kStyleNames[s]) {
          level.style = static_cast<NumberStyle>(s);
          return;
        }
      }
      add_error(node.source(),
                path + " \"" + name->get() + "\" is not " + spoken_list(kStyleNames, " or "));
    } else if (node.is_integer()) {
      // A number stands for the stored byte itself; values other than 0-4 count as decimal.
      if (auto value = integer_value<std::int8_t>(node, path)) {
        // Only the range of a signed byte is enforced: 7 is stored as it is, though it has no
        // style name, while 200 is refused.
        level.style = static_cast<NumberStyle>(*value);
      }
    } else {
      wrong_type(node, path, "a style name");
    }
  }

  std::string source_name_;
  // Owns the nodes that node_of returns pointers to, so it must stay unchanged while fields are
  // being compiled.
  toml::table root_;
  ConfigBlock config_;
  std::vector<Error> errors_;
};

}  // namespace

// Uses a new Compiler for each call, so no errors or values carry over. Syntax errors come back in
// the result and are not thrown to the caller.
CompileResult compile_settings(std::string_view text, std::string_view source_name) {
  return Compiler(source_name).compile(text);
}

}  // namespace kelvidor::cfg
