#pragma once

#include "common/run_state.hpp"

namespace kelvidor {

// Reads value/letter arguments (C, O, S; the option is the last slash and the one
// letter after it) and the one plain argument, the control file.
// The option letter is recognised in either case; the values keep their case.
// Throws FatalError "Invalid command line format\n" on any fault.
void parse_command_line(RunState& state, int argc, char** argv);

}  // namespace kelvidor
