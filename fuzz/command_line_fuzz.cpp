// Fuzzed argument lists (NUL-separated): the parser accepts them or ends with the one
// command-line message, and an accepted list always names a control file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "base/messages.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvidor;
  std::vector<std::string> words{"kelvidor"};
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0) words.push_back(word);
  std::vector<const char*> argv;
  argv.reserve(words.size() + 1);
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);

  try {
    const Options options = parse_command_line(static_cast<int>(words.size()), argv.data());
    if (options.control_file.empty()) std::abort();
    if (options.s_values.size() > 5) std::abort();
  } catch (const FatalError& error) {
    if (std::strcmp(error.what(), messages::kInvalidCommandLine) != 0) std::abort();
  }
  return 0;
}
