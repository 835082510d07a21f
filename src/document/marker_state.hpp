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

  // The line's flags alone, so that a heading marker that proves none can give its
  // line back what it took.
  struct LineFlags {
    bool toc_heading;
    bool capturing;
    bool figure_caption;
    bool table_caption;
    bool symbol_reference;
    bool number_reference;
  };
  LineFlags line_flags() const {
    return {toc_heading, capturing, figure_caption, table_caption, symbol_reference,
            number_reference};
  }
  void restore_line_flags(const LineFlags& flags) {
    toc_heading = flags.toc_heading;
    capturing = flags.capturing;
    figure_caption = flags.figure_caption;
    table_caption = flags.table_caption;
    symbol_reference = flags.symbol_reference;
    number_reference = flags.number_reference;
  }

  // What every command character does first: nothing of the previous marker holds.
  void clear_line_flags() {
    cancel_heading();
    symbol_reference = false;
    number_reference = false;
  }
};

}  // namespace kelvidor
