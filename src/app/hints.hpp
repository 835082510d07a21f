#pragma once

#include <string>
#include <vector>

#include "app/control_file.hpp"
#include "base/fatal_error.hpp"

namespace kelvidor {

// Hints for the errors a new user meets first, found by looking at the files around
// the one that failed. Each adds its hint to `error` when it applies, else leaves it.

// A configuration that cannot be opened, when a settings file stands in its folder:
// how to compile it. Settings named like the configuration come first, then the first
// by name; a kelvidor-check.toml is no settings file.
void add_settings_hint(FatalError& error, const std::string& config_file);

// A document that cannot be opened, when the control file is in another folder and a
// file of that name stands beside it: names are taken from the current folder.
void add_document_hint(FatalError& error, const std::vector<DocumentLine>& documents,
                       const std::string& control_file);

}  // namespace kelvidor
