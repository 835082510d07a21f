// Any loadable configuration block that the settings format can express: dump it to
// settings text, compile that again, and the program must treat the result exactly
// as it treats the original. Two kinds of loadable file are outside the format: a
// first lead-in of 0 (the compiler requires one) and a text that fills its whole
// field with no 0 byte (one character over the compiler's limit).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "common/fatal_error.hpp"
#include "config/attributes.hpp"
#include "config/config_block.hpp"
#include "config_equivalence.hpp"
#include "settings.hpp"

namespace {

bool fills_a_text_field(const kelvidor::ConfigBlock& c) {
  return c.toc_page_heading.size() > 80 || c.figure_list_page_heading.size() > 80 ||
         c.table_list_page_heading.size() > 80 || c.figure_label.size() > 25 ||
         c.table_label.size() > 25 || c.line_end.size() > 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvidor;
  unsigned char block[kConfigBlockSize] = {};
  std::copy_n(data, std::min(size, kConfigBlockSize), block);
  std::memcpy(block + 1110, kConfigSignature, sizeof kConfigSignature);
  const std::span<const unsigned char, kConfigBlockSize> bytes(block);
  ConfigBlock original = decode_config_block(bytes);
  if (original.lead_in_1 == 0 || fills_a_text_field(original)) return 0;
  try {
    resolve_attribute_sets(original);
  } catch (const FatalError&) {
    return 0;  // not loadable: the loader refuses it, so there is nothing to keep
  }
  const std::string text = cfg::write_settings(original, "# fuzz\n");
  const cfg::CompileResult result = cfg::compile_settings(text, "dump.toml");
  if (!result.block) {
    for (const std::string& error : result.errors) std::fprintf(stderr, "%s\n", error.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
  }
  ConfigBlock again = decode_config_block(std::span<const unsigned char, kConfigBlockSize>(*result.block));
  try {
    resolve_attribute_sets(again);
  } catch (const FatalError&) {
    std::abort();  // the dump of a loadable file must load
  }
  if (!fuzz::same_meaning(original, again)) std::abort();
  return 0;
}
