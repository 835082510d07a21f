// Any loadable configuration block that the settings format can express: dump it to
// settings text, compile that again, and the program must treat the result exactly
// as it treats the original. Two kinds of loadable file are outside the format: a
// required character of 0 (the compiler requires one) and a text that fills its whole
// field with no 0 byte (one character over the compiler's limit).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "base/fatal_error.hpp"
#include "config/attributes.hpp"
#include "config/config_fields.hpp"
#include "settings_compiler.hpp"
#include "settings_writer.hpp"

namespace {

using namespace kelvidor;

bool outside_the_settings_format(const ConfigBlock& config) {
  for (const ConfigField& field : kConfigFields) {
    if (field.meaning == Meaning::Text &&
        (config.*std::get<TextMember>(field.member)).size() >= field.size) {
      return true;
    }
    if (!field.required.empty() && config.*std::get<ByteMember>(field.member) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ConfigBytes block{};
  std::copy_n(data, std::min(size, kConfigBlockSize), block.begin());
  const ConfigBlock signed_block = decode_config_block(block);
  // Only loadable blocks are interesting here: give it the signature.
  block = encode_config_block(signed_block);
  ConfigBlock original = decode_config_block(block);
  if (outside_the_settings_format(original)) return 0;
  try {
    resolve_attribute_sets(original);
  } catch (const FatalError&) {
    return 0;  // not loadable: the loader refuses it, so there is nothing to keep
  }
  const std::string text = cfg::write_settings(original, "# fuzz\n");
  const cfg::CompileResult result = cfg::compile_settings(text, "dump.toml");
  if (!result.block) {
    for (const std::string& error : result.errors) (void)std::fprintf(stderr, "%s\n", error.c_str());
    (void)std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
  }
  ConfigBlock again = decode_config_block(*result.block);
  try {
    resolve_attribute_sets(again);
  } catch (const FatalError&) {
    std::abort();  // the dump of a loadable file must load
  }
  const std::string difference = first_difference(original, again);
  if (!difference.empty()) {
    (void)std::fprintf(stderr, "%s differs after dump and compile\n%s\n", difference.c_str(),
                       text.c_str());
    std::abort();
  }
  return 0;
}
