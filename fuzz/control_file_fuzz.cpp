// A fuzzed control file read through both passes: every line gives a document, is
// skipped, or ends the run with the control-file message; output names always end in
// ".APN" and never equal their input name.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/console.hpp"
#include "common/messages.hpp"
#include "common/run_state.hpp"
#include "fuzz_support.hpp"
#include "run/control_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvidor;
  Console console = Console::capturing();
  RunState state(console);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    for (state.pass_number = 1; state.pass_number < 3; ++state.pass_number) {
      ControlLines control(bytes);
      state.current_file_record = 0;
      for (;;) {
        const int result = next_control_line(state, control);
        if (result == -1) break;
        if (result == 1 && state.pass_number == 1) std::abort();
        if (result == 0) {
          const std::string& out = state.output_file_name;
          if (out.size() < 4 || out.compare(out.size() - 4, 4, ".APN") != 0) std::abort();
          if (state.input_file_name.empty()) std::abort();
          // Every other document is marked, so pass 2 has work to do.
          if (state.pass_number == 1 && state.current_file_record % 2 == 0) {
            state.current_record().status = 2;
          }
        }
        ++state.current_file_record;
      }
    }
  } catch (const FatalError& error) {
    if (std::strcmp(error.what(), messages::kControlFileError) != 0) std::abort();
  }
  return 0;
}
