#pragma once

#include "listings/toc.hpp"

namespace kelvidor {

// The list entry of the figure or table caption line that just ended, whose text
// (after its label and number) is `caption_text`, shown up to a NUL byte.
void write_figure_entry(const Numbering& numbering, std::string_view caption_text,
                        const ConfigBlock& config, Console& console, Listings& listings);
void write_table_entry(const Numbering& numbering, std::string_view caption_text,
                       const ConfigBlock& config, Console& console, Listings& listings);

}  // namespace kelvidor
