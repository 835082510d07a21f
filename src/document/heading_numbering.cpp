// The level digit of a heading marker: counting and numbering the heading.
#include "common/bytes.hpp"
#include "config/attributes.hpp"
#include "document/marker_scanner.hpp"
#include "numbering/level_number.hpp"

namespace kelvidor {

ScanState MarkerScanner::handle_level_digit(unsigned char c, unsigned char b) {
  MarkerState& marker = marker_;
  if (c < '1' || c > '9') {
    // No heading after all: the marker goes back as text and its line is plain text.
    refuse_marker(offset());
    write_held_bytes();
    put(b);
    marker.cancel_heading();
    if (c == kFormFeed) count_page();
    return ScanState::ScanText;
  }

  const int level = c - '0';
  if (observer_ != nullptr) observer_->heading(offset(), level);
  marker.heading_level = static_cast<std::int16_t>(level);
  const auto index = static_cast<std::size_t>(level - 1);
  Counters& counters = state_.numbering.level_counters;
  counters[index] = static_cast<std::int16_t>(counters[index] + 1);
  if (level == 1) {
    if (config_.chapter_page_numbering == 1) state_.numbering.page_number = 1;
    if (config_.figures_by_chapter == 1) state_.numbering.figure_numbers[1] = 0;
    if (config_.tables_by_chapter == 1) state_.numbering.table_numbers[1] = 0;
  }
  for (std::size_t i = index + 1; i < counters.size(); ++i) counters[i] = 0;

  write_attributes_on(config_, output_, config_.heading_attributes[index]);
  for (std::size_t i = 0; i <= index; ++i) {
    put_text(level_text(i));
    const unsigned char separator = config_.level_styles[i].separator;
    if (separator != 0) put(separator);
  }
  marker.symbol_name_length = 0;
  // The captured heading text starts with the first byte after the number.
  capture_.clear();
  return ScanState::ScanName;
}

}  // namespace kelvidor
