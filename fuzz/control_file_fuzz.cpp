// A fuzzed control file through the driver's own reading and passes: it gives its
// document lines or ends with the control-file message; every document has a name
// and a copy whose name ends in ".APN"; pass 1 processes every document in order, and
// pass 2 exactly those that pass 1 marked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/control_file.hpp"
#include "base/console.hpp"
#include "base/messages.hpp"
#include "document/run_state.hpp"
#include "engine/document_passes.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvidor;
  std::vector<DocumentLine> documents;
  try {
    documents = read_document_lines(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const FatalError& error) {
    if (std::strcmp(error.what(), messages::kControlFileError) != 0) std::abort();
    return 0;
  }

  Console console = Console::capturing();
  RunState state(console);
  std::vector<std::size_t> pass_1;
  std::vector<std::size_t> pass_2;
  FileTable table(documents.size());
  run_passes(state, table, documents, [&](std::size_t k) {
    const DocumentLine& line = documents.at(k);
    if (state.input_file_name != line.input_name) std::abort();
    const std::string& out = line.output_name;
    if (state.input_file_name.empty()) std::abort();
    if (out.size() < 4 || out.compare(out.size() - 4, 4, ".APN") != 0) std::abort();
    if (state.pass_number == 1) {
      pass_1.push_back(k);
      // Every other document is marked, so pass 2 has work to do.
      if (k % 2 == 0) state.needs_pass_2 = true;
    } else {
      pass_2.push_back(k);
    }
  });
  if (pass_1.size() != documents.size()) std::abort();
  for (std::size_t i = 0; i < pass_1.size(); ++i) {
    if (pass_1[i] != i) std::abort();
  }
  if (pass_2.size() != (documents.size() + 1) / 2) std::abort();
  for (std::size_t i = 0; i < pass_2.size(); ++i) {
    if (pass_2[i] != 2 * i) std::abort();
  }
  return 0;
}
