#pragma once

#include "listings/toc.hpp"

namespace kelvidor {

// The list entry of the figure or table caption line that just ended (pass 1 only).
void write_figure_entry(RunState& state, const ConfigBlock& config, Listings& listings);
void write_table_entry(RunState& state, const ConfigBlock& config, Listings& listings);

}  // namespace kelvidor
