#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvidor {

// What the command line asks of a run.
struct Options {
  std::string control_file;
  std::string config_file = "VRX.CFG";
  // Set by NAME/O: the symbol listing is written to NAME at the end of the run.
  std::optional<std::string> symbol_listing;
  // Up to five VALUE/S; nothing reads them.
  std::vector<std::string> s_values;
  // UTF-8/E: only bytes below 0x80 can be part of a marker or end a line.
  bool utf8 = false;
  // TEXT/E: what is no marker stays text as written (see ScanOptions).
  bool text = false;
  // N/J: how many documents are written at once; 0 until given (then the run takes
  // the cores it may use).
  unsigned threads = 0;
  // SECONDS/W: how long to wait for another run of the book to end before refusing
  // (0/W refuses at once); without it the run waits as long as the other one takes.
  std::optional<unsigned> lock_wait;
  // Not from the command line: KELVIDOR_PART_SIZE, which only the tests set, so that
  // a book of a few lines takes the threads it is given and is scanned ahead and
  // copied in parts of this many bytes (see docs/testing.md); 0 when unset.
  std::uint64_t part_size = 0;
};

// Reads value/letter arguments (C, O, S, E, J, W; the option is the last slash and the one
// letter after it) and the one plain argument, the control file. argv[0] is the
// program's name. The option letter is recognised in either case; the values keep
// their case. Throws FatalError "Invalid command line format\n" on any fault.
Options parse_command_line(int argc, const char* const* argv);

// The part size of KELVIDOR_PART_SIZE's value: 0 for none (nullptr), else a count of
// bytes, 1 or more, in decimal digits only; throws FatalError for anything else.
std::uint64_t forced_part_size(const char* value);

}  // namespace kelvidor
