#pragma once

#include <string>
#include <string_view>

#include "common/run_state.hpp"

namespace kelvidor {

// The lines of a control file's bytes, with the text-mode rules of the file format: a
// carriage return directly before a line feed is dropped and a byte 0x1A ends the file.
class ControlLines {
 public:
  explicit ControlLines(std::string_view bytes) : rest_(bytes) {}
  // The next line with its line feed, if it had one; false at the end of the file.
  bool read_line(std::string& line);

 private:
  std::string_view rest_;
};

// The whole control file; throws FatalError when it cannot be opened or read.
std::string read_control_file(const std::string& name);

// One line of the control file as read_line gives it: too short to be a document line,
// a document line naming `name`, which starts at byte `name_start`, or a document line
// that names nothing (only white space, or a carriage return before the name).
struct ControlLine {
  enum class Kind { Skip, Document, Error };
  Kind kind = Kind::Skip;
  std::string name;
  std::size_t name_start = 0;
};
ControlLine classify_control_line(std::string line);

// -1: exhausted; 0: a document to process, names set (and in pass 2 the
// counters restored); 1: pass 2, the line's document needs no second processing.
int next_control_line(RunState& state, ControlLines& control);

// The output name of a document: its name up to the first full stop, white space or
// carriage return in its last path component, then ".APN".
std::string output_file_name(const std::string& input_name);

}  // namespace kelvidor
