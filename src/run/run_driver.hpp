#pragma once

#include <string>

#include "common/console.hpp"

namespace kelvidor {

// One whole run: sign-on, start-up, both passes, shutdown. Returns the exit status of
// a run that ends normally; a fatal error leaves as FatalError for main.
int run(int argc, char** argv, Console& console);

// The listing name for an extension: the control file name up to the first full stop
// of its last path component, a full stop, the extension.
std::string listing_file_name(const std::string& control_file_name, const char* extension);

}  // namespace kelvidor
