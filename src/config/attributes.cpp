/*
 * Turns the code letters of attribute sets into indexes of the attribute table, then writes the
 * byte sequences those indexes lead to. Resolving must come first, because the write functions
 * look at the entries and not at the codes. Both sides rely on the entries being filled from the
 * front, with kNoAttribute marking the end.
 */
#include "config/attributes.hpp"

#include "base/fatal_error.hpp"
#include "base/messages.hpp"
#include "config/config_fields.hpp"

namespace kelvidor {

namespace {

const AttributeEntry* entry_of(const ConfigBlock& config, std::int8_t index) {
  // Tested before the cast, which would turn -1 into slot 255.
  if (index < 0) return nullptr;
  const auto slot = static_cast<std::size_t>(static_cast<unsigned char>(index));
  if (slot >= config.attribute_table.size()) return nullptr;
  return &config.attribute_table[slot];
}

}  // namespace

bool is_code_letter(unsigned char code) {
  return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

std::int8_t find_attribute(const ConfigBlock& config, unsigned char code) {
  // Refuses code 0 and digits before the search, so a table entry coded '1' can never be matched.
  if (!is_code_letter(code)) return kNoAttribute;
  for (std::size_t i = 0; i < config.attribute_table.size(); ++i) {
    const unsigned char entry_code = config.attribute_table[i].code;
    // A 0 code ends the active table, and entries after it are not looked at.
    if (entry_code == 0) return kNoAttribute;
    if (entry_code == code) return static_cast<std::int8_t>(i);
  }
  return kNoAttribute;
}

void resolve_attribute_set(const ConfigBlock& config, AttributeSet& set) {
  // Cleared first, so that a shorter set leaves no index of an earlier resolution behind for the
  // write functions.
  set.entries.fill(kNoAttribute);
  for (std::size_t i = 0; i < set.codes.size(); ++i) {
    const unsigned char code = set.codes[i];
    if (code == 0) break;
    const std::int8_t found = find_attribute(config, code);
    if (found == kNoAttribute) {
      throw FatalError(format_message(messages::kInvalidAttributeCode, static_cast<char>(code)));
    }
    // A sixth code is checked like the others but there is no room to keep it.
    if (i < set.entries.size()) set.entries[i] = found;
  }
}

void resolve_attribute_sets(ConfigBlock& config) {
  // Level by level the sets of each level in table order, then the single sets.
  for (std::size_t level = 0; level < kLevelCount; ++level) {
    // The first invalid code ends the run, so this order decides which one is reported: all
    // LevelSets fields at level 0 come before any at level 1.
    for (const ConfigField& field : kConfigFields) {
      if (field.meaning != Meaning::LevelSets) continue;
      resolve_attribute_set(config, (config.*std::get<LevelSetsMember>(field.member))[level]);
    }
  }
  for (const ConfigField& field : kConfigFields) {
    if (field.meaning != Meaning::AttributeSet) continue;
    resolve_attribute_set(config, config.*std::get<SetMember>(field.member));
  }
}

void write_attributes_on(const ConfigBlock& config, ByteSink& out, const AttributeSet& set) {
  for (std::int8_t index : set.entries) {
    const AttributeEntry* entry = entry_of(config, index);
    // The first unused entry ends the set, so nothing behind a gap would be written.
    if (entry == nullptr) break;
    out.put(entry->on_sequence);
  }
}

void write_attributes_off(const ConfigBlock& config, ByteSink& out, const AttributeSet& set) {
  // Same order as the on-sequences, not reversed.
  for (std::int8_t index : set.entries) {
    const AttributeEntry* entry = entry_of(config, index);
    if (entry == nullptr) break;
    out.put(entry->off_sequence);
  }
}

}  // namespace kelvidor
