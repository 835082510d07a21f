// Fuzzed settings text: compiling it never crashes, errors carry a position, and a
// compiled block loads (signature and attribute sets) and dumps back to the same block.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/fatal_error.hpp"
#include "config/attributes.hpp"
#include "config/config_block.hpp"
#include "config_equivalence.hpp"
#include "settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvidor;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const cfg::CompileResult result = cfg::compile_settings(text, "fuzz.toml");
  if (!result.block) {
    if (result.errors.empty()) std::abort();
    for (const std::string& error : result.errors) {
      if (error.rfind("fuzz.toml:", 0) != 0) std::abort();
    }
    return 0;
  }
  const std::span<const unsigned char, kConfigBlockSize> bytes(*result.block);
  if (!has_config_signature(bytes)) std::abort();
  ConfigBlock config = decode_config_block(bytes);
  try {
    resolve_attribute_sets(config);
  } catch (const FatalError&) {
    std::abort();  // the compiler must refuse what the program would refuse
  }
  const cfg::CompileResult again = cfg::compile_settings(cfg::write_settings(config, "#\n"), "x");
  if (!again.block || *again.block != *result.block) std::abort();
  return 0;
}
