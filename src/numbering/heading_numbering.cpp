/*
 * Keeps the heading counters and builds a heading's number from them. The text is read from the
 * counters as they stand, so a heading has to be counted before its number is asked for.
 */
#include "numbering/heading_numbering.hpp"

#include <cstddef>

#include "numbering/level_number.hpp"

namespace kelvidor {

void count_heading(Numbering& numbering, int level, const ConfigBlock& config) {
  const auto index = static_cast<std::size_t>(level - 1);
  Counters& counters = numbering.level_counters;
  counters[index] = static_cast<std::int16_t>(counters[index] + 1);
  if (level == 1) {
    if (config.chapter_page_numbering == 1) numbering.page_number = 1;
    if (config.figures_by_chapter == 1) numbering.figure_numbers[1] = 0;
    if (config.tables_by_chapter == 1) numbering.table_numbers[1] = 0;
  }
  // Deeper levels start over under the new heading: 2, 3, 1 becomes 2, 4, 0 after a level 2
  // heading.
  for (std::size_t i = index + 1; i < counters.size(); ++i) counters[i] = 0;
}

HeadingNumberText heading_number_text(const Counters& counters, int level,
                                      const ConfigBlock& config) {
  HeadingNumberText text;
  for (std::size_t i = 0; i < static_cast<std::size_t>(level); ++i) {
    text.append(level_number_text(counters[i], config.level_styles[i].style));
    const unsigned char separator = config.level_styles[i].separator;
    // A separator byte of 0 means none, so the next level's text follows directly.
    if (separator != 0) text.push_back(static_cast<char>(separator));
  }
  return text;
}

}  // namespace kelvidor
