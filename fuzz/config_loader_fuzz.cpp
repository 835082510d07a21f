// Any bytes of any length as a configuration file's contents: they load, or the run
// ends with one of the loader's messages. A block that loads must load again to the
// same result, and encode to bytes that load to it once more.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/config_block.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvidor;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const ConfigBlock config = parse_configuration(bytes, "FUZZ.CFG");
    if (size < kConfigBlockSize) std::abort();  // a short file must never load
    if (parse_configuration(bytes, "FUZZ.CFG") != config) std::abort();
    const ConfigBytes encoded = encode_config_block(config);
    const std::string_view again(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    if (parse_configuration(again, "FUZZ.CFG") != config) std::abort();
  } catch (const FatalError& error) {
    fuzz::expect_fatal_message(error);
  }
  return 0;
}
