#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/console.hpp"
#include "common/file.hpp"
#include "common/numbering.hpp"

namespace kelvidor {

class OutputFiles;

// What pass 2 needs to know about one document line of the control file.
struct FileRecord {
  // 0: not read yet; 1: read in pass 1; 2: to be processed again in pass 2.
  std::int16_t status = 0;
  // Where the numbering stood when the document began in pass 1.
  Numbering start;
  // The document as pass 1 found it; pass 2 refuses a document that has changed.
  FileStamp input_stamp{};
};

// The state of the passes over the documents. The driver owns the one instance and
// hands it to the scanner by reference; a test builds exactly the state it needs.
struct RunState {
  explicit RunState(Console& out) : console(&out) {}

  Console* console;

  Numbering numbering;
  int pass_number = 1;

  // Control file and the documents of the run
  std::vector<FileRecord> file_table;
  std::size_t current_file_record = 0;  // index into file_table
  std::string input_file_name;
  std::string output_file_name;
  // Where the copies are written until the run puts them in place; none: in place.
  OutputFiles* outputs = nullptr;

  // The record of the current document line; grows the table when needed.
  FileRecord& current_record() {
    if (current_file_record >= file_table.size()) file_table.resize(current_file_record + 1);
    return file_table[current_file_record];
  }

  // Non-fatal messages and progress lines.
  void report(const std::string& text) { console->print(text); }
};

}  // namespace kelvidor
