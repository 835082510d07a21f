#include "engine/document_passes.hpp"

#include "base/invariant.hpp"
#include "base/messages.hpp"

namespace kelvidor {

void run_pass(RunState& state, FileTable& table, int pass_number,
              const std::vector<DocumentLine>& documents,
              const std::function<void(std::size_t)>& process_document) {
  // I10: the table was made with one record for each document line, and kept so.
  KELVIDOR_ASSERT(I10, table.size() == documents.size());
  state.pass_number = pass_number;
  // Each pass starts the numbering afresh; in pass 2 every document processed again
  // then takes the numbering it started with in pass 1, page included.
  state.numbering = Numbering{};
  for (std::size_t i = 0; i < documents.size(); ++i) {
    FileRecord& record = table[i];
    if (pass_number == 1) {
      record.status = FileStatus::Read;
      record.start = state.numbering;
      state.needs_pass_2 = false;
    } else {
      if (record.status != FileStatus::MarkedForPass2) continue;
      state.numbering = record.start;
    }
    state.input_file_name = documents[i].input_name;
    state.report(format_message(messages::kProgress, pass_number, state.input_file_name.c_str()));
    process_document(i);
    if (pass_number == 1 && state.needs_pass_2) record.status = FileStatus::MarkedForPass2;
  }
}

void run_passes(RunState& state, FileTable& table, const std::vector<DocumentLine>& documents,
                const std::function<void(std::size_t)>& process_document) {
  run_pass(state, table, 1, documents, process_document);
  run_pass(state, table, 2, documents, process_document);
  state.pass_number = 3;
}

}  // namespace kelvidor
