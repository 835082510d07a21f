/*
 * Counts figure and table captions and builds the text of their numbers. Both kinds share one pair
 * of 16-bit values, and the flag count_caption returns is the one caption_number_text needs to
 * read that pair.
 */
#include "numbering/caption_number.hpp"

#include <fmt/format.h>

#include <string_view>

namespace kelvidor {

bool caption_by_chapter(bool figure, const ConfigBlock& config) {
  return (figure ? config.figures_by_chapter : config.tables_by_chapter) == 1;
}

bool count_caption(Numbering& numbering, bool figure, const ConfigBlock& config) {
  CaptionNumbers& numbers = figure ? numbering.figure_numbers : numbering.table_numbers;
  const bool by_chapter = caption_by_chapter(figure, config);
  if (by_chapter) {
    // The chapter is copied afresh at each caption, while the number within it only counts up
    // here: count_heading sets it back to 0.
    numbers[0] = numbering.level_counters[0];
    numbers[1] = static_cast<std::int16_t>(numbers[1] + 1);
  } else {
    numbers[0] = static_cast<std::int16_t>(numbers[0] + 1);
  }
  return by_chapter;
}

CaptionNumberText caption_number_text(const CaptionNumbers& numbers, bool by_chapter,
                                      std::string_view chapter_text) {
  CaptionNumberText text;
  if (by_chapter) {
    text.append(chapter_text);
  } else {
    const fmt::format_int number(numbers[0]);
    text.append(std::string_view(number.data(), number.size()));
  }
  // Chapter text "3" with {3, 2} gives "3-2"; a running {7, 0} gives "7".
  if (numbers[1] != 0) {
    text.push_back('-');
    const fmt::format_int number(numbers[1]);
    text.append(std::string_view(number.data(), number.size()));
  }
  return text;
}

}  // namespace kelvidor
