#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "document/run_state.hpp"
#include "engine/file_table.hpp"

namespace kelvidor {

// One document of the book, as a line of the control file names it: the document and
// the name of its copy.
struct DocumentLine {
  std::string input_name;
  std::string output_name;
  bool operator==(const DocumentLine&) const = default;
};

// Both passes over the documents of the control file, whose records `table` holds:
// the counters reset at the start of each; pass 1 takes every document, pass 2 those
// marked for it, each with the numbers it had at its start in pass 1. For each: the
// document's name set in the state, the progress line, then process_document with its
// index. A document whose scan in pass 1 set state.needs_pass_2 is marked.
void run_passes(RunState& state, FileTable& table, const std::vector<DocumentLine>& documents,
                const std::function<void(std::size_t)>& process_document);

// One of the two passes of run_passes.
void run_pass(RunState& state, FileTable& table, int pass_number,
              const std::vector<DocumentLine>& documents,
              const std::function<void(std::size_t)>& process_document);

}  // namespace kelvidor
