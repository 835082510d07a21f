#pragma once

#include <sys/types.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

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

  // When the console is a regular file, keeps what is printed back until release()
  // writes it: the file may turn out to be one the run must not write. A console that
  // cannot even be looked at is lost, as one that cannot be written.
  void hold_if_file();
  // The device and inode of a console held back by hold_if_file().
  const std::optional<std::pair<dev_t, ino_t>>& file() const { return file_; }
  // Looks at standard error as well: its device and inode when it is a regular file,
  // which may be one the run must not write either. One that cannot be looked at is
  // not written at all.
  std::optional<std::pair<dev_t, ino_t>> error_file();
  void release();
  // Drops what was held back and sends everything from now on to standard error.
  void divert_to_error();
  // Standard error is a file the run must not write: nothing goes there any more, the
  // last word on a lost console included. With `console_too` the console is such a
  // file as well, and shows nothing either.
  void close_error_stream(bool console_too);
  // False once close_error_stream() was called.
  bool error_stream_open() const { return error_open_; }
  // Standard error has been looked at and is no file the run reads or writes: what
  // is said after an error may go there, whatever it is.
  void mark_error_stream_checked() { error_checked_ = true; }
  bool error_stream_checked() const { return error_checked_; }
  // True once a write to the console failed.
  bool lost() const { return lost_; }

 private:
  int descriptor_;
  // The thread that made a console on a descriptor, the only one that prints to it.
  std::thread::id owner_ = std::this_thread::get_id();
  bool lost_ = false;
  bool held_ = false;
  bool error_open_ = true;
  bool error_checked_ = false;
  bool silent_ = false;
  std::optional<std::pair<dev_t, ino_t>> file_;
  std::string captured_;  // also what is held back
};

// Makes standard input, output and error safe to use, before anything else is opened:
// a descriptor among them that is closed is opened on /dev/null, so that no file the
// program opens can take its number and receive the console's text; and SIGPIPE is
// ignored, so that a closed pipe is a failed write the program handles rather than
// its end.
void prepare_standard_descriptors();

// The device and inode of the open descriptor when it is a regular file, else none (a
// terminal, a pipe, a device, or a descriptor that cannot be looked at).
std::optional<std::pair<dev_t, ino_t>> regular_file_of(int descriptor);

// The first of `names` that is the regular file open as `descriptor` (by device and
// inode, links followed), or none: a standard stream that would write into it.
const std::string* stream_file_among(int descriptor, std::span<const std::string> names);

}  // namespace kelvidor
