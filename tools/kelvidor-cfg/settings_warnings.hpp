#pragma once

// Settings that the program accepts but that are almost never meant.

#include <string>
#include <vector>

#include "config/config_block.hpp"

namespace kelvidor::cfg {

// One line for each such setting, naming its key and value, without a line feed.
std::vector<std::string> config_warnings(const ConfigBlock& config);

}  // namespace kelvidor::cfg
