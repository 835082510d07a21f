#pragma once

#include <string>
#include <string_view>

namespace kelvidor {

// Where progress lines and messages go: standard output, or a string in tests. A
// console that cannot be written never ends the run: the first failure stops all
// further output and is remembered, so that the end of the run can say so.
class Console {
 public:
  // Writes to the given descriptor (standard output by default).
  explicit Console(int descriptor = 1) : descriptor_(descriptor) {}

  // A console that keeps everything printed in captured().
  static Console capturing() { return Console(-1); }

  void print(std::string_view text);
  const std::string& captured() const { return captured_; }

  // The descriptor written to; -1 for a capturing console.
  int descriptor() const { return descriptor_; }

  // When the console is a regular file, keeps what is printed back until release()
  // writes it: the file may turn out to be one the run must not write.
  void hold_if_file();
  void release();
  // Drops what was held back and sends everything from now on to standard error.
  void divert_to_error();
  // True once a write to the console failed.
  bool lost() const { return lost_; }

 private:
  int descriptor_;
  bool lost_ = false;
  bool held_ = false;
  std::string captured_;  // also what is held back
};

// Makes standard input, output and error safe to use, before anything else is opened:
// a descriptor among them that is closed is opened on /dev/null, so that no file the
// program opens can take its number and receive the console's text; and SIGPIPE is
// ignored, so that a closed pipe is a failed write the program handles rather than
// its end.
void prepare_standard_descriptors();

}  // namespace kelvidor
