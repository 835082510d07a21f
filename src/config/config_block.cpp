/*
 * Translates configurations between the fixed 1136-byte file image and ConfigBlock, and loads them
 * from a file or from bytes in memory. Both directions walk kConfigFields, where a field's meaning
 * picks the member type and the byte format, so decode_field and encode_field must stay mirror
 * images. Loading runs in a fixed order: size check, signature check, decoding, then resolution of
 * the attribute sets, which needs the decoded attribute table. Failed checks end in a FatalError
 * that names the file.
 */
#include "config/config_block.hpp"

#include <algorithm>
#include <string_view>

#include "base/compare_strings.hpp"
#include "base/fatal_error.hpp"
#include "base/file.hpp"
#include "base/messages.hpp"
#include "config/attributes.hpp"
#include "config/config_fields.hpp"
#include "config/config_layout.hpp"

namespace kelvidor {

namespace {

using Bytes = std::span<const unsigned char>;
using OutBytes = std::span<unsigned char>;

// Only the code letters are taken; `entries` stays at kNoAttribute until resolve_attribute_sets
// runs. The bytes of the set that precede its codes are skipped.
AttributeSet decode_set(Bytes bytes, std::size_t at) {
  AttributeSet set;
  for (std::size_t i = 0; i < set.codes.size(); ++i)
    set.codes[i] = bytes[at + layout::kCodes.offset + i];
  return set;
}

// Resolved indices are not written, so a set survives a round trip through the file only by its
// code letters.
void encode_set(OutBytes bytes, std::size_t at, const AttributeSet& set) {
  for (std::size_t i = 0; i < set.codes.size(); ++i)
    bytes[at + layout::kCodes.offset + i] = set.codes[i];
}

// Each std::get must name the alternative that the meaning goes with, or it throws
// std::bad_variant_access. The static_assert on table_is_sound rules out a mismatch in
// kConfigFields at compile time.
void decode_field(const ConfigField& field, Bytes bytes, ConfigBlock& config) {
  const std::size_t at = field.offset;
  switch (field.meaning) {
    case Meaning::Integer:
    case Meaning::SwitchNonZero:
    case Meaning::SwitchExactlyOne:
      // Switches keep their raw number instead of becoming a bool, so a stored 256 or 2 is written
      // back unchanged.
      config.*std::get<Int16Member>(field.member) = layout::read_int16(bytes, at);
      break;
    case Meaning::Character:
      config.*std::get<ByteMember>(field.member) = bytes[at];
      break;
    case Meaning::Text:
    case Meaning::Signature:
      config.*std::get<TextMember>(field.member) = layout::read_text(bytes, at, field.size);
      break;
    case Meaning::AttributeTable: {
      auto& table = config.*std::get<TableMember>(field.member);
      // A code of 0 does not stop the loop: entries after the end of the table are decoded too.
      // With 22-byte entries from offset 2, the 15th starts at 2 + 14 * 22 = 310.
      for (std::size_t i = 0; i < table.size(); ++i) {
        const std::size_t base = at + i * layout::kAttributeEntrySize;
        table[i].code = bytes[base + layout::kCode.offset];
        table[i].on_sequence =
            layout::read_text(bytes, base + layout::kOnSequence.offset, layout::kOnSequence.size);
        table[i].off_sequence =
            layout::read_text(bytes, base + layout::kOffSequence.offset, layout::kOffSequence.size);
      }
      break;
    }
    case Meaning::AttributeSet:
      config.*std::get<SetMember>(field.member) = decode_set(bytes, at);
      break;
    case Meaning::LevelSets: {
      auto& sets = config.*std::get<LevelSetsMember>(field.member);
      for (std::size_t i = 0; i < sets.size(); ++i) {
        sets[i] = decode_set(bytes, at + i * layout::kAttributeSetSize);
      }
      break;
    }
    case Meaning::LevelStyles: {
      auto& styles = config.*std::get<StylesMember>(field.member);
      for (std::size_t i = 0; i < styles.size(); ++i) {
        const std::size_t base = at + i * layout::kLevelStyleSize;
        styles[i].separator = bytes[base + layout::kSeparator.offset];
        // The cast through int8_t makes the byte signed, so 0xFE becomes -2. The enum has a fixed
        // underlying type and can therefore hold values without an enumerator.
        styles[i].style =
            static_cast<NumberStyle>(static_cast<std::int8_t>(bytes[base + layout::kStyle.offset]));
      }
      break;
    }
  }
}

void encode_field(const ConfigField& field, const ConfigBlock& config, OutBytes bytes) {
  const std::size_t at = field.offset;
  switch (field.meaning) {
    case Meaning::Integer:
    case Meaning::SwitchNonZero:
    case Meaning::SwitchExactlyOne:
      layout::write_int16(bytes, at, config.*std::get<Int16Member>(field.member));
      break;
    case Meaning::Character:
      bytes[at] = config.*std::get<ByteMember>(field.member);
      break;
    case Meaning::Text:
      layout::write_text(bytes, at, field.size, config.*std::get<TextMember>(field.member));
      break;
    case Meaning::Signature:
      // Whatever the record says, a written block is one the program accepts.
      layout::write_text(bytes, at, field.size, kConfigSignature);
      break;
    case Meaning::AttributeTable: {
      const auto& table = config.*std::get<TableMember>(field.member);
      for (std::size_t i = 0; i < table.size(); ++i) {
        const std::size_t base = at + i * layout::kAttributeEntrySize;
        bytes[base + layout::kCode.offset] = table[i].code;
        layout::write_text(bytes, base + layout::kOnSequence.offset, layout::kOnSequence.size,
                           table[i].on_sequence);
        layout::write_text(bytes, base + layout::kOffSequence.offset, layout::kOffSequence.size,
                           table[i].off_sequence);
      }
      break;
    }
    case Meaning::AttributeSet:
      encode_set(bytes, at, config.*std::get<SetMember>(field.member));
      break;
    case Meaning::LevelSets: {
      const auto& sets = config.*std::get<LevelSetsMember>(field.member);
      for (std::size_t i = 0; i < sets.size(); ++i) {
        encode_set(bytes, at + i * layout::kAttributeSetSize, sets[i]);
      }
      break;
    }
    case Meaning::LevelStyles: {
      const auto& styles = config.*std::get<StylesMember>(field.member);
      for (std::size_t i = 0; i < styles.size(); ++i) {
        const std::size_t base = at + i * layout::kLevelStyleSize;
        bytes[base + layout::kSeparator.offset] = styles[i].separator;
        // Reverses the signed cast of decode_field, so a style of -2 goes back to the byte 0xFE.
        bytes[base + layout::kStyle.offset] =
            static_cast<unsigned char>(static_cast<std::int8_t>(styles[i].style));
      }
      break;
    }
  }
}

}  // namespace

ConfigBlock decode_config_block(std::span<const unsigned char, kConfigBlockSize> bytes) {
  ConfigBlock config;
  for (const ConfigField& field : kConfigFields) decode_field(field, bytes, config);
  return config;
}

ConfigBytes encode_config_block(const ConfigBlock& config) {
  // The braces zero the array. Gaps between fields and the leading bytes of each set are not
  // written later, so without them those bytes would be indeterminate.
  ConfigBytes block{};
  for (const ConfigField& field : kConfigFields) encode_field(field, config, block);
  return block;
}

// The offset is looked up at compile time; if no field were called "signature", the index would be
// out of range and the build would fail.
bool has_config_signature(std::span<const unsigned char, kConfigBlockSize> bytes) {
  // The signature field holds 26 bytes, so a text that fills it has no 0 byte inside;
  // compare on a copy that always ends.
  static constexpr std::size_t kOffset = kConfigFields[config_field_index("signature")].offset;
  // The extra element stays 0 and ends the text even when all the copied bytes are non-zero.
  char stored[layout::kSignatureCompared + 1] = {};
  for (std::size_t i = 0; i < layout::kSignatureCompared; ++i) {
    stored[i] = static_cast<char>(bytes[kOffset + i]);
  }
  return compare_strings(stored, kConfigSignature) == 0;
}

ConfigBytes check_config_bytes(std::string_view bytes, const std::string& name) {
  // The size must be checked first, because the copy below takes kConfigBlockSize bytes from the
  // view without a bounds check.
  if (bytes.size() < kConfigBlockSize) {
    throw FatalError(format_message(messages::kUnableToReadConfigFile, name.c_str()));
  }
  ConfigBytes block{};
  std::copy_n(bytes.begin(), kConfigBlockSize, block.begin());
  if (!has_config_signature(block)) {
    throw FatalError(format_message(messages::kUnusableConfigFile, name.c_str()));
  }
  return block;
}

ConfigBytes read_config_file(const std::string& name) {
  File file = File::open_for_reading(
      name, {messages::kUnableToOpenConfigFile, messages::kUnableToReadConfigFile});
  ConfigBytes bytes{};
  const std::size_t got = file.read_fully(bytes);
  file.close();
  // Only the bytes that were read are passed on. Passing the whole zero-filled array would get a
  // short file past the size check and report it as unusable rather than unreadable.
  return check_config_bytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), got),
                            name);
}

ConfigBlock parse_configuration(std::string_view bytes, const std::string& name) {
  ConfigBlock config = decode_config_block(check_config_bytes(bytes, name));
  // Resolution looks codes up in the decoded attribute table, so it has to follow decoding. It can
  // also throw, for a code the table lacks.
  resolve_attribute_sets(config);
  return config;
}

ConfigBlock load_configuration(const std::string& name) {
  // The block arrives already checked, so this skips parse_configuration and repeats its last two
  // steps; a change to one function belongs in the other too.
  ConfigBlock config = decode_config_block(read_config_file(name));
  resolve_attribute_sets(config);
  return config;
}

}  // namespace kelvidor
