#pragma once

#include <cstdint>

#include "document/symbol_names.hpp"

namespace kelvidor {

// What the command that began the current line told the rest of it.
struct MarkerState {
  bool toc_heading = false;
  bool capturing = false;
  bool figure_caption = false;
  bool table_caption = false;
  bool symbol_reference = false;
  bool number_reference = false;
  std::int16_t heading_level = 0;
  SymbolName symbol_name;

  // A heading or caption marker that turns out to be none: its line is plain text.
  void cancel_heading() {
    table_caption = false;
    figure_caption = false;
    toc_heading = false;
    capturing = false;
  }

  // What every command character does first: nothing of the previous marker holds.
  void clear_line_flags() {
    cancel_heading();
    symbol_reference = false;
    number_reference = false;
  }
};

}  // namespace kelvidor
