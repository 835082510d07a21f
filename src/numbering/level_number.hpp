#pragma once

#include <string_view>

#include "common/run_state.hpp"
#include "config/config_block.hpp"

namespace kelvidor {

// Text of level_counters[level_index] in the style of level_styles[level_index].
// Upper-case roman and alpha results are constant table texts; decimal and lower-case
// results lie in one shared 12-byte buffer, so the view is valid until the next call.
// A value above 99 in a roman or alpha style prints the non-fatal "too large" message
// and gives the decimal text.
std::string_view format_level_number(RunState& state, const ConfigBlock& config, int level_index);

// The constant tables for 0 to 99.
extern const char* const kRomanTable[100];
extern const char* const kAlphaTable[100];

}  // namespace kelvidor
