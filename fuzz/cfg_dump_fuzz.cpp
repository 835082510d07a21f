// Any loadable configuration block: dump it to settings text, compile that again, and
// the program must treat the result exactly as it treats the original.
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvidor;
  unsigned char block[kConfigBlockSize] = {};
  std::copy_n(data, std::min(size, kConfigBlockSize), block);
  std::memcpy(block + 1110, kConfigSignature, sizeof kConfigSignature);
  const std::span<const unsigned char, kConfigBlockSize> bytes(block);
  ConfigBlock original = decode_config_block(bytes);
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
