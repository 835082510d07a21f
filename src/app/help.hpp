#pragma once

#include <optional>
#include <string>

namespace kelvidor {

// The lines that --help begins with, which a command line that is not understood also
// shows on standard error.
inline constexpr const char* kUsageLines =
    "Usage: kelvidor CONTROL-FILE [CONFIG/C] [SYMBOLS/O] [UTF-8/E] [TEXT/E] [N/J]\n"
    "                [SECONDS/W] [VALUE/S ...]\n";

// The usage text for --help or -h, or the version line for --version or -V, when one
// of the arguments is exactly one of them (the first such argument decides); nothing
// otherwise. So ./--help still names a control file.
std::optional<std::string> help_or_version(int argc, const char* const* argv);

}  // namespace kelvidor
