/*
 * Builds the default configuration and finds the first field in which two configurations differ in
 * effect. Both jobs walk kConfigFields, with one helper switching on a field's meaning to copy its
 * default and another to compare two values. Defaults leave the attribute sets as code letters,
 * whereas the comparison reads their resolved entries, so resolve_attribute_sets has to run in
 * between.
 */
#include "config/config_fields.hpp"

namespace kelvidor {

namespace {

// Codes beyond the sixth are dropped and unused places stay 0: "B" gives B followed by five zeros.
// The entries are left unresolved.
AttributeSet set_of(std::string_view codes) {
  AttributeSet set;
  for (std::size_t i = 0; i < codes.size() && i < set.codes.size(); ++i) {
    set.codes[i] = static_cast<unsigned char>(codes[i]);
  }
  return set;
}

void apply_default(const ConfigField& field, ConfigBlock& config) {
  const FieldDefault& fallback = field.fallback;
  switch (field.meaning) {
    case Meaning::Integer:
    case Meaning::SwitchNonZero:
    case Meaning::SwitchExactlyOne:
      config.*std::get<Int16Member>(field.member) = fallback.number;
      break;
    case Meaning::Character:
      // Characters share the int16 `number` default with the integers, so the value is narrowed
      // back to its byte here.
      config.*std::get<ByteMember>(field.member) = static_cast<unsigned char>(fallback.number);
      break;
    case Meaning::Text:
      config.*std::get<TextMember>(field.member) = std::string(fallback.text);
      break;
    case Meaning::Signature:
      config.*std::get<TextMember>(field.member) = kConfigSignature;
      break;
    case Meaning::AttributeTable: {
      auto& table = config.*std::get<TableMember>(field.member);
      // Clearing first leaves code 0 in the entries past the defaults, which ends the table: with
      // B and U given, entry 2 is the end.
      table = {};
      for (std::size_t i = 0; i < fallback.attributes.size() && i < table.size(); ++i) {
        const AttributeDefault& entry = fallback.attributes[i];
        table[i] = {entry.code, std::string(entry.on_sequence), std::string(entry.off_sequence)};
      }
      break;
    }
    case Meaning::AttributeSet:
      config.*std::get<SetMember>(field.member) = set_of(fallback.text);
      break;
    case Meaning::LevelSets: {
      auto& sets = config.*std::get<LevelSetsMember>(field.member);
      // fields::level_sets fills in level 1 only, so levels 2 to 9 get empty sets.
      for (std::size_t i = 0; i < sets.size(); ++i) sets[i] = set_of(fallback.level_codes[i]);
      break;
    }
    case Meaning::LevelStyles:
      (config.*std::get<StylesMember>(field.member)).fill(fallback.level_style);
      break;
  }
}

// Same when the sets resolve to the same sequences in the same order.
bool same_set(const ConfigBlock& a, const AttributeSet& x, const ConfigBlock& b,
              const AttributeSet& y) {
  // The lists are walked in step and the first kNoAttribute ends each one; if only one has ended,
  // the sets differ in length. Each index is looked up in its own configuration's table, so sets
  // with different letters or table positions are equal when their byte sequences match.
  for (std::size_t i = 0; i < x.entries.size(); ++i) {
    const bool x_end = x.entries[i] == kNoAttribute;
    if (x_end != (y.entries[i] == kNoAttribute)) return false;
    if (x_end) return true;
    // Resolution keeps only indices 0 to 14 here, so the entries are never negative.
    const AttributeEntry& p = a.attribute_table[static_cast<unsigned char>(x.entries[i])];
    const AttributeEntry& q = b.attribute_table[static_cast<unsigned char>(y.entries[i])];
    if (p.on_sequence != q.on_sequence || p.off_sequence != q.off_sequence) return false;
  }
  return true;
}

std::string level_name(const ConfigField& field, std::size_t level) {
  // Levels count from 0 in the arrays and from 1 in the text: index 0 reads "(level 1)".
  return std::string(field.name) + " (level " + std::to_string(level + 1) + ")";
}

// Returns "" for no difference, otherwise the settings key, with a level where the field has one.
std::string field_difference(const ConfigField& field, const ConfigBlock& a, const ConfigBlock& b) {
  std::string name(field.name);
  switch (field.meaning) {
    case Meaning::Integer: {
      const auto member = std::get<Int16Member>(field.member);
      return a.*member == b.*member ? "" : name;
    }
    case Meaning::SwitchNonZero: {
      const auto member = std::get<Int16Member>(field.member);
      // 1 and 2 are both on here, so they do not count as different.
      return (a.*member != 0) == (b.*member != 0) ? "" : name;
    }
    case Meaning::SwitchExactlyOne: {
      const auto member = std::get<Int16Member>(field.member);
      // 0 and 256 are both off here, because only 1 turns the switch on.
      return (a.*member == 1) == (b.*member == 1) ? "" : name;
    }
    case Meaning::Character: {
      // With lead_in_2 at 0 in both configurations, differing lead_in_3 values are ignored. If
      // either has it set, they are compared.
      if (field.only_with != nullptr && a.*field.only_with == 0 && b.*field.only_with == 0) {
        return "";
      }
      const auto member = std::get<ByteMember>(field.member);
      return a.*member == b.*member ? "" : name;
    }
    case Meaning::Text: {
      const auto member = std::get<TextMember>(field.member);
      return a.*member == b.*member ? "" : name;
    }
    case Meaning::Signature:       // both loaded, so both hold the signature
    case Meaning::AttributeTable:  // read only through the sets
      return "";
    case Meaning::AttributeSet: {
      const auto member = std::get<SetMember>(field.member);
      return same_set(a, a.*member, b, b.*member) ? "" : name;
    }
    case Meaning::LevelSets: {
      const auto member = std::get<LevelSetsMember>(field.member);
      for (std::size_t i = 0; i < kLevelCount; ++i) {
        // Stops at the lowest level that differs; later levels are not reported.
        if (!same_set(a, (a.*member)[i], b, (b.*member)[i])) return level_name(field, i);
      }
      return "";
    }
    case Meaning::LevelStyles: {
      const auto member = std::get<StylesMember>(field.member);
      for (std::size_t i = 0; i < kLevelCount; ++i) {
        if ((a.*member)[i] != (b.*member)[i]) return level_name(field, i);
      }
      return "";
    }
  }
  // Reached only if the meaning is none of the enumerators, in which case the field counts as
  // different.
  return name;
}

}  // namespace

ConfigBlock default_config() {
  ConfigBlock config;
  for (const ConfigField& field : kConfigFields) apply_default(field, config);
  return config;
}

// Fields are tried in table order, which decides the key reported when several differ. Unresolved
// sets hold only kNoAttribute and would compare equal whatever their codes.
std::string first_difference(const ConfigBlock& a, const ConfigBlock& b) {
  for (const ConfigField& field : kConfigFields) {
    std::string difference = field_difference(field, a, b);
    if (!difference.empty()) return difference;
  }
  return "";
}

}  // namespace kelvidor
