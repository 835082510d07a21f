#include "document/marker_scanner.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/bytes.hpp"
#include "common/fatal_error.hpp"
#include "common/messages.hpp"
#include "config/attributes.hpp"
#include "document/byte_search.hpp"
#include "listings/caption_lists.hpp"

namespace kelvidor {

namespace {

constexpr bool is_line_end(unsigned char c) {
  return c == kCarriageReturn || c == kLineFeed || c == kFormFeed;
}

// Beyond every byte value: a lead-in that nothing matches.
constexpr int kNoCharacter = 0x100;

constexpr int as_lead_in(unsigned char configured) {
  return configured < kTopBit ? configured : kNoCharacter;
}

}  // namespace

MarkerScanner::MarkerScanner(RunState& state, const ConfigBlock& config,
                             DocumentStreams& streams, SymbolTable& symbols, Listings& listings,
                             ScanRule rule)
    : state_(state),
      config_(config),
      streams_(streams),
      symbols_(symbols),
      listings_(listings),
      decision_mask_(rule == ScanRule::Utf8 ? 0xFF : kDecisionBits),
      lead_in_1_(as_lead_in(config.lead_in_1)),
      lead_in_2_(as_lead_in(config.lead_in_2)),
      lead_in_3_(as_lead_in(config.lead_in_3)) {}

void MarkerScanner::process_document() {
  streams_.open_document_streams();
  scan_open_document();
  streams_.close_document_streams();
}

void MarkerScanner::scan_open_document() {
  ScanState scan_state = ScanState::ScanText;
  const unsigned char decision_mask = decision_mask_;
  for (;;) {
    if (scan_state == ScanState::ScanText) copy_text_run();
    const unsigned char b = streams_.read_document_byte();
    if (streams_.end_of_input) break;
    // The decision character: every test looks at the low seven bits only (or, under
    // the UTF-8 rule, at the whole byte, so that no byte of 0x80 or above matches),
    // while the byte itself, top bit and all, is what gets written or held.
    const auto c = static_cast<unsigned char>(b & decision_mask);
    scan_state = dispatch(scan_state, c, b);
  }
  finish_document(scan_state);
}

ScanState MarkerScanner::dispatch(ScanState scan_state, unsigned char c, unsigned char b) {
  switch (scan_state) {
    case ScanState::ScanText:
      return handle_text(c, b);
    case ScanState::ScanLeadIn1:
      return handle_lead_in_1(c, b);
    case ScanState::ScanLeadIn2:
      return handle_lead_in_2(c, b);
    case ScanState::ScanCommand:
      return handle_command(c, b);
    case ScanState::ScanLevel:
      return handle_level_digit(c, b);
    case ScanState::ScanName:
      return handle_name_character(c, b);
    default:
      throw FatalError(messages::kProgramError);
  }
}

void MarkerScanner::finish_document(ScanState scan_state) {
  switch (scan_state) {
    case ScanState::ScanLevel:
      // "#" or "*" without its level digit is no heading: as with an invalid digit
      // the marker goes back as text and its line is no heading line.
      refuse_marker(streams_.input_offset());
      write_held_bytes();
      marker_.cancel_heading();
      break;
    case ScanState::ScanLeadIn1:
    case ScanState::ScanLeadIn2:
    case ScanState::ScanCommand:
      refuse_marker(streams_.input_offset());
      write_held_bytes();
      break;
    default:
      // In ScanName the name collected so far is dropped.
      break;
  }
  close_line();
  capture_.clear();
}

void MarkerScanner::copy_text_run() {
  const unsigned char* const start = streams_.unread_input();
  const unsigned char* const end = start + streams_.unread_count();
  // Copied into locals: the stores below are byte stores, which the compiler must
  // otherwise assume to change any member.
  const int lead_in_1 = lead_in_1_;
  const int lead_in_2 = lead_in_2_;
  const unsigned char decision_mask = decision_mask_;
  const bool capturing = marker_.capturing;
  // Outside a captured line, with the captured text already empty, a carriage return
  // or line feed changes nothing at all, so the run need not stop for them.
  // That is the common case, and it leaves only half the bytes to look for.
  const bool line_ends_change_nothing =
      !capturing && capture_.empty();
  // A lead-in that nothing matches is replaced by a byte that stops the run anyway.
  const auto stop_lead_in =
      static_cast<unsigned char>(lead_in_1 < kTopBit ? lead_in_1 : kFormFeed);
  const StopBytes stop{stop_lead_in, !line_ends_change_nothing, decision_mask};
  const unsigned char* at = start;
  bool line_ended = false;
  int pages = 0;
  for (;;) {
    at = find_stop(at, end, stop);
    if (at == end) break;
    const auto c = static_cast<unsigned char>(*at & decision_mask);
    if (c == lead_in_1) {
      // A lead_in_1 followed by a byte that is neither lead-in character is no marker:
      // both bytes are text (the second one even when it is a line end, which then
      // ends no line), and a form feed among them still counts. In prose whose
      // lead-in is a full stop this is every sentence's end, so it stays in the run.
      if (lead_in_2 == 0 || end - at < 2) break;
      const auto next = static_cast<unsigned char>(at[1] & decision_mask);
      if (next == lead_in_2 || next == lead_in_1) break;
      pages += static_cast<int>(c == kFormFeed) + static_cast<int>(next == kFormFeed);
      at += 2;
      continue;
    }
    // A line end outside a heading or caption line writes no entry and no attributes:
    // finish_line comes down to emptying the captured text, and the run goes on
    // through it. A line that is being captured takes the full way.
    if (capturing) break;
    line_ended = true;
    if (c == kFormFeed) ++pages;
    ++at;
  }
  const auto count = static_cast<std::size_t>(at - start);
  if (count == 0) return;
  // Nothing in the run is captured, so these may come before its bytes are put.
  if (line_ended) capture_.clear();
  state_.numbering.page_number = static_cast<std::int16_t>(state_.numbering.page_number + pages);
  if (capturing) capture_.add(start, count);
  streams_.put_document_bytes(start, count);
  streams_.skip_input(count);
}

ScanState MarkerScanner::handle_text(unsigned char c, unsigned char b) {
  if (c == lead_in_1_) {
    if (observer_ != nullptr) observer_->marker_started(offset());
    held_.count = 0;
    hold(b);
    // A form feed is a page end also when it starts a marker.
    if (c == kFormFeed) count_page();
    return ScanState::ScanLeadIn1;
  }
  if (is_line_end(c)) {
    finish_line(b);
    // Counted after the entry, which carries the page its line stands on.
    if (c == kFormFeed) count_page();
    return ScanState::ScanText;
  }
  put(b);
  return ScanState::ScanText;
}

ScanState MarkerScanner::handle_lead_in_1(unsigned char c, unsigned char b) {
  return handle_lead_in(c, b, lead_in_2_, ScanState::ScanLeadIn2);
}

ScanState MarkerScanner::handle_lead_in_2(unsigned char c, unsigned char b) {
  return handle_lead_in(c, b, lead_in_3_, ScanState::ScanCommand);
}

// After one or two lead-in characters: the next one (when there is a next one), a new
// marker, or text after all.
ScanState MarkerScanner::handle_lead_in(unsigned char c, unsigned char b,
                                        int next_lead_in, ScanState next_state) {
  if (next_lead_in == 0) return handle_command(c, b);
  if (c == next_lead_in) {
    hold(b);
    return next_state;
  }
  if (c == lead_in_1_) {
    if (observer_ != nullptr) observer_->marker_started(offset());
    write_held_bytes();
    hold(b);
    return ScanState::ScanLeadIn1;
  }
  if (c == kFormFeed) count_page();
  write_held_bytes();
  put(b);
  return ScanState::ScanText;
}

const AttributeSet& MarkerScanner::heading_set() const {
  // heading_level is 1 to 9 on every heading line; the clamp only keeps a state built
  // by hand from reading outside the table.
  const int level = std::clamp<int>(marker_.heading_level, 1, 9);
  return config_.heading_attributes[static_cast<std::size_t>(level - 1)];
}

void MarkerScanner::close_line() {
  MarkerState& marker = marker_;
  if (!marker.capturing) return;
  // Cleared first, so that the off-sequences stay out of the captured text.
  marker.capturing = false;
  if (marker.toc_heading) {
    write_attributes_off(config_, output_, heading_set());
    if (state_.pass_number == 1) {
      write_toc_entry(state_.numbering, capture_.text(), config_, *state_.console, listings_);
    }
  } else if (marker.figure_caption) {
    if (state_.pass_number == 1) {
      write_figure_entry(state_.numbering, capture_.text(), config_, *state_.console, listings_);
    }
    write_attributes_off(config_, output_, config_.figure_caption_attributes);
  } else if (marker.table_caption) {
    if (state_.pass_number == 1) {
      write_table_entry(state_.numbering, capture_.text(), config_, *state_.console, listings_);
    }
    write_attributes_off(config_, output_, config_.table_caption_attributes);
  } else {
    write_attributes_off(config_, output_, heading_set());
  }
}

void MarkerScanner::finish_line(unsigned char b) {
  if (marker_.capturing && observer_ != nullptr) observer_->line_closed(offset());
  close_line();
  put(b);
  capture_.clear();
}

void MarkerScanner::hold(unsigned char b) {
  // Three lead-in characters and a command character at most; the guard only keeps a
  // handler called out of order from writing past the end.
  if (held_.count < static_cast<int>(sizeof held_.bytes)) held_.bytes[held_.count++] = b;
}

void MarkerScanner::write_held_bytes() {
  for (int i = 0; i < held_.count; ++i) put(held_.bytes[i]);
  held_.count = 0;
}

LevelText MarkerScanner::level_text(std::size_t level_index) const {
  return format_level_number(state_.numbering.level_counters[level_index],
                             config_.level_styles[level_index].style, *state_.console);
}

void MarkerScanner::put_text(std::string_view text) {
  for (const char ch : text) put(static_cast<unsigned char>(ch));
}

void MarkerScanner::put_decimal(int value) { put_text(decimal_text(value)); }

}  // namespace kelvidor
