#pragma once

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
};

// Reads value/letter arguments (C, O, S, E, J; the option is the last slash and the one
// letter after it) and the one plain argument, the control file. argv[0] is the
// program's name. The option letter is recognised in either case; the values keep
// their case. Throws FatalError "Invalid command line format\n" on any fault.
Options parse_command_line(int argc, const char* const* argv);

}  // namespace kelvidor
