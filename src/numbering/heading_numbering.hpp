#pragma once

#include "base/fixed_text.hpp"
#include "config/config_block.hpp"
#include "numbering/numbering.hpp"

namespace kelvidor {

// Counts a heading of `level` (1 to 9): its counter one up and the deeper ones back to
// 0. A chapter heading (level 1) also starts the page again with chapter pages and
// the numbers within the chapter of figures and tables numbered that way.
void count_heading(Numbering& numbering, int level, const ConfigBlock& config);

// The number a heading of `level` shows: the text of each level down to it in its
// style, each followed by its separator. Nine levels of at most eight characters and
// a separator each. A level too large for its style shows its decimal text; the
// message about it is the business of whoever counts the heading.
using HeadingNumberText = FixedText<81>;
HeadingNumberText heading_number_text(const Counters& counters, int level,
                                      const ConfigBlock& config);

}  // namespace kelvidor
