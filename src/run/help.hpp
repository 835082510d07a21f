#pragma once

#include <optional>
#include <string>

namespace kelvidor {

// The usage text for --help or -h, or the version line for --version or -V, when one
// of the arguments is exactly one of them (the first such argument decides); nothing
// otherwise. So ./--help still names a control file.
std::optional<std::string> help_or_version(int argc, const char* const* argv);

}  // namespace kelvidor
