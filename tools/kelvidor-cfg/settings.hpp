#pragma once

// The TOML settings format of kelvidor-cfg and its translation to and from the binary
// configuration block. Kept apart from the command line so it can be tested directly.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_block.hpp"

namespace kelvidor::cfg {

using Block = std::array<unsigned char, kConfigBlockSize>;

// The block bytes of a decoded configuration: every field at its place, the signature
// written, and every byte that the program does not read set to 0.
Block encode_config_block(const ConfigBlock& config);

struct CompileResult {
  std::optional<Block> block;       // set only when there are no errors
  std::vector<std::string> errors;  // "NAME:LINE:COLUMN: error: ..." each
};

// Compiles settings text; source_name is the file name shown in errors.
CompileResult compile_settings(std::string_view text, std::string_view source_name);

// Settings text that compiles to a block the program treats as it treats `config`:
// every field it reads equal, a switch equal in meaning. Each key has its comment line.
std::string write_settings(const ConfigBlock& config, std::string_view header);

// The settings that `init` writes.
ConfigBlock default_config();

// TOML basic string for the bytes: each byte is the character of the same code
// (U+0000 to U+00FF); controls, quotes, backslashes and bytes from 0x7F on are escaped.
std::string quote_bytes(std::string_view bytes);

}  // namespace kelvidor::cfg
