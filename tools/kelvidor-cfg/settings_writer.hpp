#pragma once

// Writes a configuration as settings text, one key per field of the table of
// configuration fields, each with its description as a comment line.

#include <string>
#include <string_view>

#include "config/config_fields.hpp"

namespace kelvidor::cfg {

// Settings text that compiles to a block the program treats as it treats `config`:
// every field it reads equal, a switch equal in meaning.
std::string write_settings(const ConfigBlock& config, std::string_view header);

// The TOML value of one field as write_settings writes it; on one line when asked,
// else the attribute table and the level styles take a line per entry.
std::string settings_value(const ConfigField& field, const ConfigBlock& config, bool one_line);

}  // namespace kelvidor::cfg
