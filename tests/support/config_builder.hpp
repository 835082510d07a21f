#pragma once

// The one way tests, benchmarks and fuzz targets make configurations: start from the
// settings `kelvidor-cfg init` writes, change what the test is about, and build() them
// resolved as loading resolves them. random_config walks the table of configuration
// fields for generated ones.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "config/attributes.hpp"
#include "config/config_fields.hpp"

namespace kelvidor::test_support {

class ConfigBuilder {
 public:
  ConfigBuilder() : config_(default_config()) {}

  // An empty attribute table and every set empty.
  ConfigBuilder& no_attributes() {
    for (const ConfigField& field : kConfigFields) {
      if (field.meaning == Meaning::AttributeTable)
        config_.*std::get<TableMember>(field.member) = {};
      if (field.meaning == Meaning::AttributeSet) config_.*std::get<SetMember>(field.member) = {};
      if (field.meaning == Meaning::LevelSets)
        config_.*std::get<LevelSetsMember>(field.member) = {};
    }
    return *this;
  }

  // Appends an attribute after the last one in the table.
  ConfigBuilder& attribute(unsigned char code, std::string on, std::string off) {
    for (AttributeEntry& entry : config_.attribute_table) {
      if (entry.code != 0) continue;
      entry = {code, std::move(on), std::move(off)};
      break;
    }
    return *this;
  }

  // The code letters of one set, or of the set of one level (1 to 9).
  ConfigBuilder& codes(SetMember set, std::string_view letters) {
    config_.*set = set_of(letters);
    return *this;
  }
  ConfigBuilder& codes(LevelSetsMember sets, std::size_t level, std::string_view letters) {
    (config_.*sets)[level - 1] = set_of(letters);
    return *this;
  }

  ConfigBuilder& every_level(LevelStyle style) {
    config_.level_styles.fill(style);
    return *this;
  }

  template <typename Value, typename Given>
  ConfigBuilder& set(Value ConfigBlock::*member, Given value) {
    config_.*member = static_cast<Value>(value);
    return *this;
  }

  // For changes the calls above do not cover.
  ConfigBlock& edit() { return config_; }

  // Resolved as loading resolves it; throws FatalError on a code the table lacks.
  ConfigBlock build() const {
    ConfigBlock config = config_;
    resolve_attribute_sets(config);
    return config;
  }

  // As written, without resolution: entries all empty.
  const ConfigBlock& unresolved() const { return config_; }

  static AttributeSet set_of(std::string_view letters) {
    AttributeSet set;
    for (std::size_t i = 0; i < letters.size() && i < set.codes.size(); ++i) {
      set.codes[i] = static_cast<unsigned char>(letters[i]);
    }
    return set;
  }

 private:
  ConfigBlock config_;
};

// A configuration of every kind the settings format can express, field by field from
// the table: any 16-bit value in each integer and switch (now and then 0, 1 or 2), any
// byte in a character (never 0 in a required one), texts of any bytes but 0 up to
// their settings limit, attribute tables with odd entries (digits and repeats, which
// no set can reach) and sets of the codes that are reachable. `below(n)` gives a
// number from 0 to n - 1.
template <typename Below>
ConfigBlock random_config(Below&& below) {
  auto bytes = [&](std::size_t most) {
    std::string text(below(most + 1), ' ');
    for (char& c : text) c = static_cast<char>(1 + below(255));
    return text;
  };
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  ConfigBlock config;
  std::string reachable;
  // The attribute table first: the sets name its codes.
  for (const ConfigField& field : kConfigFields) {
    if (field.meaning != Meaning::AttributeTable) continue;
    auto& table = config.*std::get<TableMember>(field.member);
    const std::size_t entries = below(table.size() + 1);
    for (std::size_t i = 0; i < entries; ++i) {
      auto code = static_cast<unsigned char>(kLetters[below(kLetters.size())]);
      if (below(8) == 0) code = '7';
      table[i] = {code, bytes(layout::kOnSequence.size), bytes(layout::kOffSequence.size)};
      if (code != '7' && reachable.find(static_cast<char>(code)) == std::string::npos) {
        reachable.push_back(static_cast<char>(code));
      }
    }
  }
  auto random_set = [&] {
    AttributeSet set;
    if (reachable.empty()) return set;
    const std::size_t count = below(set.codes.size() + 1);
    for (std::size_t i = 0; i < count; ++i) {
      set.codes[i] = static_cast<unsigned char>(reachable[below(reachable.size())]);
    }
    return set;
  };
  for (const ConfigField& field : kConfigFields) {
    switch (field.meaning) {
      case Meaning::Integer:
      case Meaning::SwitchNonZero:
      case Meaning::SwitchExactlyOne:
        config.*std::get<Int16Member>(field.member) =
            static_cast<std::int16_t>(below(4) == 0 ? below(3) : below(65536));
        break;
      case Meaning::Character:
        config.*std::get<ByteMember>(field.member) =
            static_cast<unsigned char>(field.required.empty() ? below(256) : 1 + below(255));
        break;
      case Meaning::Text:
        config.*std::get<TextMember>(field.member) = bytes(field.size - 1);
        break;
      case Meaning::AttributeSet:
        config.*std::get<SetMember>(field.member) = random_set();
        break;
      case Meaning::LevelSets:
        for (AttributeSet& set : config.*std::get<LevelSetsMember>(field.member))
          set = random_set();
        break;
      case Meaning::LevelStyles:
        for (LevelStyle& level : config.*std::get<StylesMember>(field.member)) {
          level = {static_cast<unsigned char>(below(256)),
                   static_cast<NumberStyle>(static_cast<std::int8_t>(below(256)))};
        }
        break;
      case Meaning::Signature:
        config.*std::get<TextMember>(field.member) = kConfigSignature;
        break;
      case Meaning::AttributeTable:
        break;
    }
  }
  return config;
}

}  // namespace kelvidor::test_support
