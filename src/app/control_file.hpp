#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document_passes.hpp"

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

// A control file holds one name a line: this is far more than any book lists, and
// keeps an endless one (/dev/zero) from taking all memory first.
inline constexpr std::size_t kMostControlFileBytes = std::size_t{16} << 20;

// The whole control file; throws FatalError when it cannot be opened or read, or holds
// more than kMostControlFileBytes.
std::string read_control_file(const std::string& name);

// One line of the control file as read_line gives it: no document line (empty, or a
// last line of one white-space character), a document line naming `name`, which starts
// at byte `name_start`, or a document line that names nothing (only white space, or a
// carriage return before the name).
struct ControlLine {
  enum class Kind { Skip, Document, Error };
  Kind kind = Kind::Skip;
  std::string name;
  std::size_t name_start = 0;
};
ControlLine classify_control_line(std::string line);

// The document lines of a control file's bytes, in order. Empty lines are skipped; a
// line of white space only, or with a carriage return before its name, throws
// FatalError "Control file error".
std::vector<DocumentLine> read_document_lines(std::string_view bytes);

// The listing name for an extension: the control file name up to the first full stop
// of its last path component, a full stop, the extension.
std::string listing_file_name(const std::string& control_file_name, const char* extension);

// The output name of a document: its name up to the first full stop, white space or
// carriage return in its last path component, then ".APN".
std::string output_file_name(const std::string& input_name);

}  // namespace kelvidor
