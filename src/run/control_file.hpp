#pragma once

#include <cstdio>
#include <string>

#include "common/run_state.hpp"

namespace kelvidor {

// The control file of one pass, read with the text-mode rules of the file format: a
// carriage return directly before a line feed is dropped and a byte 0x1A ends the file.
class ControlFile {
 public:
  ControlFile() = default;
  ControlFile(const ControlFile&) = delete;
  ControlFile& operator=(const ControlFile&) = delete;
  ~ControlFile();

  bool open(const std::string& name);
  bool is_open() const { return file_ != nullptr; }
  // The next line with its line feed, if it had one; false at the end of the file.
  bool read_line(std::string& line);
  void close();

 private:
  std::FILE* file_ = nullptr;
  bool at_end_ = false;
};

// -1: exhausted (and closed); 0: a document to process, names set (and in pass 2 the
// counters restored); 1: pass 2, the line's document needs no second processing.
int next_control_line(RunState& state, ControlFile& control);

// The output name of a document: its name up to the first full stop, white space or
// carriage return in its last path component, then ".APN".
std::string output_file_name(const std::string& input_name);

}  // namespace kelvidor
