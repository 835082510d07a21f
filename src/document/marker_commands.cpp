// The command character of a marker: what kind of line it begins and what it writes
// at once.
#include "common/bytes.hpp"
#include "config/attributes.hpp"
#include "document/marker_scanner.hpp"
#include "numbering/level_number.hpp"

namespace kelvidor {

ScanState MarkerScanner::handle_command(unsigned char c, unsigned char b) {
  MarkerState& marker = marker_;
  // Every command character, the blank and the invalid ones included, ends what the
  // previous marker told the line.
  marker.clear_line_flags();

  switch (c) {
    case ' ':  // also 0xA0, whose low seven bits are a blank
      return ScanState::ScanCommand;
    case '#':
      hold(b);
      marker.toc_heading = true;
      marker.capturing = true;
      return ScanState::ScanLevel;
    case '*':
      hold(b);
      marker.capturing = true;
      return ScanState::ScanLevel;
    case '?':
      if (observer_ != nullptr) observer_->command(offset(), '?');
      marker.symbol_reference = true;
      marker.number_reference = true;
      marker.symbol_name_length = 0;
      return ScanState::ScanName;
    case 'P':
    case 'p':
      if (observer_ != nullptr) observer_->command(offset(), 'P');
      marker.symbol_reference = true;
      marker.symbol_name_length = 0;
      return ScanState::ScanName;
    case 'F':
    case 'f':
      if (observer_ != nullptr) observer_->command(offset(), 'F');
      write_caption(true);
      return ScanState::ScanName;
    case 'T':
    case 't':
      if (observer_ != nullptr) observer_->command(offset(), 'T');
      write_caption(false);
      return ScanState::ScanName;
    case '@':
      if (observer_ != nullptr) observer_->command(offset(), '@');
      put_text(level_text(0));
      return ScanState::ScanText;
    case kFormFeed:
      refuse_marker(offset());
      count_page();
      write_held_bytes();
      put(b);
      return ScanState::ScanText;
    default:
      refuse_marker(offset());
      write_held_bytes();
      put(b);
      return ScanState::ScanText;
  }
}

void MarkerScanner::write_caption(bool figure) {
  MarkerState& marker = marker_;
  (figure ? marker.figure_caption : marker.table_caption) = true;
  marker.capturing = true;
  marker.symbol_name_length = 0;

  CaptionNumbers& numbers = figure ? state_.numbering.figure_numbers : state_.numbering.table_numbers;
  const bool by_chapter = (figure ? config_.figures_by_chapter : config_.tables_by_chapter) == 1;
  if (by_chapter) {
    numbers[0] = state_.numbering.level_counters[0];
    numbers[1] = static_cast<std::int16_t>(numbers[1] + 1);
  } else {
    numbers[0] = static_cast<std::int16_t>(numbers[0] + 1);
  }

  write_attributes_on(config_, output_,
                      figure ? config_.figure_caption_attributes : config_.table_caption_attributes);
  put_text(figure ? config_.figure_label : config_.table_label);
  put(' ');
  // A value of 0 ends the number: before the first chapter a by-chapter caption has
  // none at all.
  if (numbers[0] != 0) {
    if (by_chapter) {
      put_text(level_text(0));
    } else {
      put_decimal(numbers[0]);
    }
    if (numbers[1] != 0) {
      put('-');
      put_decimal(numbers[1]);
    }
  }
  const unsigned char suffix = figure ? config_.figure_number_suffix : config_.table_number_suffix;
  if (suffix != 0) put(suffix);
  // The listing entry takes only the caption text that follows.
  capture_.clear();
}

}  // namespace kelvidor
