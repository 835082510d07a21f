// Fuzzed settings text: compiling it never crashes, errors carry a position, and a
// compiled block loads (signature and attribute sets) and dumps back to the same block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/fatal_error.hpp"
#include "config/config_block.hpp"
#include "settings_compiler.hpp"
#include "settings_writer.hpp"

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
  const ConfigBytes& block = *result.block;
  ConfigBlock config;
  try {
    // The compiler must refuse what the program would refuse.
    config = parse_configuration(
        std::string_view(reinterpret_cast<const char*>(block.data()), block.size()), "x");
  } catch (const FatalError&) {
    std::abort();
  }
  const cfg::CompileResult again = cfg::compile_settings(cfg::write_settings(config, "#\n"), "x");
  if (!again.block || *again.block != block) std::abort();
  return 0;
}
