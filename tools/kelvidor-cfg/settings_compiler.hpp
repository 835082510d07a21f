#pragma once

// Compiles TOML settings text into a configuration block, walking the table of
// configuration fields. A key left out takes its default, except that the attribute
// sets left out are empty when the settings give their own attribute_table (the
// defaults name codes of the default table).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_block.hpp"

namespace kelvidor::cfg {

struct CompileResult {
  std::optional<ConfigBytes> block;  // set only when there are no errors
  std::vector<std::string> errors;   // "NAME:LINE:COLUMN: error: ..." each, in file order
};

// Compiles settings text; source_name is the file name shown in errors.
CompileResult compile_settings(std::string_view text, std::string_view source_name);

}  // namespace kelvidor::cfg
