#pragma once

// What `kelvidor-cfg init` writes: the defaults of the table of configuration fields
// as a commented settings file.

#include <string>

namespace kelvidor::cfg {

std::string init_settings();

}  // namespace kelvidor::cfg
