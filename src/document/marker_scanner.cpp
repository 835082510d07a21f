#include "document/marker_scanner.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/bytes.hpp"
#include "base/fatal_error.hpp"
#include "base/messages.hpp"
#include "config/attributes.hpp"
#include "document/byte_search.hpp"
#include "document/marker_commands.hpp"
#include "document/scan_events.hpp"
#include "numbering/caption_number.hpp"
#include "numbering/heading_numbering.hpp"
#include "symbols/symbol_references.hpp"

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

MarkerScanner::MarkerScanner(const Numbering& numbering, const ConfigBlock& config,
                             DocumentStreams& streams, ScanEvents& events, ScanOptions options)
    : numbering_(numbering),
      config_(config),
      streams_(streams),
      events_(events),
      decision_mask_(options.rule == ScanRule::Utf8 ? 0xFF : kDecisionBits),
      text_rule_(options.text),
      lead_in_1_(as_lead_in(config.lead_in_1)),
      lead_in_2_(as_lead_in(config.lead_in_2)),
      lead_in_3_(as_lead_in(config.lead_in_3)) {}

void MarkerScanner::scan_open_document() { finish_document(scan_bytes(ScanState::ScanText)); }

ScanState MarkerScanner::scan_bytes(ScanState scan_state) {
  const unsigned char decision_mask = decision_mask_;
  for (;;) {
    if (scan_state == ScanState::ScanText) {
      // A run that ends with its block goes on in the next one: a block of plain text
      // is then one run from its first byte, which the streams write without a copy.
      do {
        copy_text_run();
      } while (streams_.read_next_block_if_used_up());
    }
    if (scan_state == ScanState::ScanName) take_name_run();
    const unsigned char b = streams_.read_document_byte();
    if (streams_.end_of_input) return scan_state;
    // The decision character: every test looks at the low seven bits only (or, under
    // the UTF-8 rule, at the whole byte, so that no byte of 0x80 or above matches),
    // while the byte itself, top bit and all, is what gets written or held.
    const auto c = static_cast<unsigned char>(b & decision_mask);
    scan_state = dispatch(scan_state, c, b);
  }
}

ScanState MarkerScanner::scan_through_line_feed(ScanState scan_state) {
  for (;;) {
    const unsigned char b = streams_.read_document_byte();
    if (streams_.end_of_input) return scan_state;
    const auto c = static_cast<unsigned char>(b & decision_mask_);
    scan_state = dispatch(scan_state, c, b);
    if (c == kLineFeed) return scan_state;
  }
}

bool MarkerScanner::at_fresh_line(ScanState scan_state) const {
  return scan_state == ScanState::ScanText && !marker_.capturing && capture_.empty();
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
      give_back_heading();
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
  const bool text_rule = text_rule_;
  const bool capturing = marker_.capturing;
  // Outside a captured line, with the captured text already empty, a carriage return
  // or line feed changes nothing at all, so the run need not stop for them.
  // That is the common case, and it leaves only half the bytes to look for.
  const bool line_ends_change_nothing = !capturing && capture_.empty();
  // A lead-in that nothing matches is replaced for the search by a byte that stops
  // the run anyway (a form feed), or, as the second one, by the first.
  const auto stop_lead_in_1 =
      static_cast<unsigned char>(lead_in_1 < kTopBit ? lead_in_1 : kFormFeed);
  const auto stop_lead_in_2 = static_cast<unsigned char>(
      lead_in_2 == 0 ? 0 : lead_in_2 < kTopBit ? lead_in_2 : stop_lead_in_1);
  StopBytes stop{stop_lead_in_1, stop_lead_in_2, !line_ends_change_nothing, decision_mask};
  const unsigned char* at = start;
  bool line_ended = false;
  int pages = 0;
  for (;;) {
    // The search passes a lead_in_1 that is followed by a byte that is neither lead-in
    // character: that is no marker, and both bytes are text. In prose whose lead-in
    // is a full stop this is the end of every sentence, so it stays in the run.
    at = find_stop(at, end, stop);
    if (at == end) break;
    const auto c = static_cast<unsigned char>(*at & decision_mask);
    if (!text_rule && lead_in_2 != 0 && at != start && (at[-1] & decision_mask) == lead_in_1 &&
        c != lead_in_1 && c != lead_in_2) {
      // The text byte after such a lead_in_1, where the search stopped for it: a line
      // end here ends no line, and a form feed still counts. Under the text rule it
      // ends the line as any other line end does, below.
      if (c == kFormFeed) ++pages;
      ++at;
      continue;
    }
    if (c == lead_in_1) {
      // The same for a lead_in_1 the search stops at (one that is a form feed, or one
      // at the end of the block), when the next byte shows it is no marker.
      if (lead_in_2 == 0 || end - at < 2) break;
      const auto next = static_cast<unsigned char>(at[1] & decision_mask);
      if (next == lead_in_2 || next == lead_in_1 || (text_rule && is_line_end(next))) break;
      pages += static_cast<int>(c == kFormFeed) + static_cast<int>(next == kFormFeed);
      at += 2;
      continue;
    }
    // A line end outside a heading or caption line writes no entry and no attributes:
    // finish_line comes down to emptying the captured text, and the run goes on
    // through it. A line that is being captured takes the full way.
    if (capturing) break;
    // After this one the captured text is empty: the rest of the run is the common case.
    line_ended = true;
    stop.line_ends = false;
    if (c == kFormFeed) ++pages;
    ++at;
  }
  const auto count = static_cast<std::size_t>(at - start);
  if (count == 0) return;
  // Nothing in the run is captured, so these may come before its bytes are put.
  if (line_ended) capture_.clear();
  if (pages != 0) events_.pages(pages);
  if (capturing) capture_.add(start, count);
  streams_.put_document_bytes(start, count);
  streams_.skip_input(count);
}

void MarkerScanner::take_name_run() {
  // What handle_name_character does with a character the name takes, for a run of
  // them in the block at once: none is written, and the scan stays in ScanName. The
  // byte that ends the name (a form feed among them) goes the full way.
  const unsigned char* const start = streams_.unread_input();
  const std::size_t count = streams_.unread_count();
  const unsigned char decision_mask = decision_mask_;
  SymbolName& name = marker_.symbol_name;
  std::size_t taken = 0;
  while (taken < count) {
    const auto c = static_cast<unsigned char>(start[taken] & decision_mask);
    if (c == kFormFeed || !name.take(c)) break;
    ++taken;
  }
  streams_.skip_input(taken);
}

ScanState MarkerScanner::handle_text(unsigned char c, unsigned char b) {
  if (c == lead_in_1_) {
    if (observer_ != nullptr) observer_->marker_started(offset());
    held_.count = 0;
    held_.blanks.clear();
    hold(b);
    // A form feed is a page end also when it starts a marker.
    if (c == kFormFeed) count_page();
    return ScanState::ScanLeadIn1;
  }
  if (is_line_end(c)) return end_line(c, b);
  put(b);
  return ScanState::ScanText;
}

ScanState MarkerScanner::end_line(unsigned char c, unsigned char b) {
  finish_line(b);
  // Counted after the entry, which carries the page its line stands on.
  if (c == kFormFeed) count_page();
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
    // A marker: up to its lead-in, every byte went to the copy as it was.
    streams_.marker_begins(held_bytes());
    hold(b);
    return next_state;
  }
  if (c == lead_in_1_) {
    if (observer_ != nullptr) observer_->marker_started(offset());
    write_held_bytes();
    hold(b);
    return ScanState::ScanLeadIn1;
  }
  write_held_bytes();
  if (text_rule_ && is_line_end(c)) return end_line(c, b);
  if (c == kFormFeed) count_page();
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
    events_.entry(Entry::Toc, capture_.text());
  } else if (marker.figure_caption) {
    events_.entry(Entry::Figure, capture_.text());
    write_attributes_off(config_, output_, config_.figure_caption_attributes);
  } else if (marker.table_caption) {
    events_.entry(Entry::Table, capture_.text());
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
  if (held_.blanks.empty()) {
    for (int i = 0; i < held_.count; ++i) put(held_.bytes[i]);
  } else {
    for (int i = 0; i < held_.blanks_after; ++i) put(held_.bytes[i]);
    put_text(held_.blanks);
    for (int i = held_.blanks_after; i < held_.count; ++i) put(held_.bytes[i]);
    held_.blanks.clear();
  }
  held_.count = 0;
}

LevelText MarkerScanner::level_text(std::size_t level_index) const {
  return level_number_text(numbering_.level_counters[level_index],
                           config_.level_styles[level_index].style);
}

void MarkerScanner::put_text(std::string_view text) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (marker_.capturing) capture_.add(bytes, text.size());
  streams_.put_document_bytes(bytes, text.size());
}


ScanState MarkerScanner::handle_command(unsigned char c, unsigned char b) {
  // The same after a single lead-in character.
  streams_.marker_begins(held_bytes());
  const MarkerCommand command = marker_command(c);
  if (text_rule_ && (command == MarkerCommand::Blank || command == MarkerCommand::FormFeed ||
                     command == MarkerCommand::None)) {
    return keep_as_text(command, c, b);
  }
  // Every command character, the blank and the invalid ones included, ends what the
  // previous marker told the line.
  const MarkerState::LineFlags flags_before = marker_.line_flags();
  marker_.clear_line_flags();
  switch (command) {
    case MarkerCommand::Blank:
      return ScanState::ScanCommand;
    case MarkerCommand::TocHeading:
    case MarkerCommand::Heading:
      flags_before_heading_ = flags_before;
      hold(b);
      marker_.toc_heading = command == MarkerCommand::TocHeading;
      marker_.capturing = true;
      return ScanState::ScanLevel;
    case MarkerCommand::NumberReference:
    case MarkerCommand::PageReference:
      if (observer_ != nullptr) observer_->command(offset(), c == '?' ? '?' : 'P');
      marker_.symbol_reference = true;
      marker_.number_reference = command == MarkerCommand::NumberReference;
      marker_.symbol_name.clear();
      return ScanState::ScanName;
    case MarkerCommand::FigureCaption:
    case MarkerCommand::TableCaption:
      write_caption(command == MarkerCommand::FigureCaption);
      return ScanState::ScanName;
    case MarkerCommand::Chapter:
      if (observer_ != nullptr) observer_->command(offset(), '@');
      events_.chapter();
      make_text([&] { put_text(level_text(0)); });
      return ScanState::ScanText;
    case MarkerCommand::FormFeed:
    case MarkerCommand::None:
      refuse_marker(offset());
      if (command == MarkerCommand::FormFeed) count_page();
      write_held_bytes();
      put(b);
      return ScanState::ScanText;
  }
  throw FatalError(messages::kProgramError);
}

ScanState MarkerScanner::keep_as_text(MarkerCommand command, unsigned char c, unsigned char b) {
  // Its blanks are held to go back with the lead-in characters, and the line keeps what
  // its marker told it.
  if (command == MarkerCommand::Blank) {
    if (held_.blanks.empty()) held_.blanks_after = held_.count;
    held_.blanks.push_back(static_cast<char>(b));
    return ScanState::ScanCommand;
  }
  refuse_marker(offset());
  write_held_bytes();
  if (is_line_end(c)) return end_line(c, b);
  put(b);
  return ScanState::ScanText;
}

void MarkerScanner::write_caption(bool figure) {
  if (observer_ != nullptr) observer_->command(offset(), figure ? 'F' : 'T');
  (figure ? marker_.figure_caption : marker_.table_caption) = true;
  marker_.capturing = true;
  marker_.symbol_name.clear();
  events_.caption(figure);
  make_text([&] {
    const bool by_chapter = caption_by_chapter(figure, config_);
    const CaptionNumbers& numbers = figure ? numbering_.figure_numbers : numbering_.table_numbers;
    write_attributes_on(
        config_, output_,
        figure ? config_.figure_caption_attributes : config_.table_caption_attributes);
    put_text(figure ? config_.figure_label : config_.table_label);
    put(' ');
    // A value of 0 ends the number: before the first chapter a by-chapter caption has
    // none at all.
    if (numbers[0] != 0) {
      const LevelText chapter = by_chapter ? level_text(0) : LevelText();
      put_text(caption_number_text(numbers, by_chapter, chapter));
    }
    const unsigned char suffix =
        figure ? config_.figure_number_suffix : config_.table_number_suffix;
    if (suffix != 0) put(suffix);
  });
  // The captured caption text starts with the first byte after the number.
  capture_.clear();
}

void MarkerScanner::give_back_heading() {
  if (text_rule_) {
    // Under the text rule a heading marker without its level digit is only text: its
    // line keeps what the marker before told it, and the held bytes join its capture.
    marker_.restore_line_flags(flags_before_heading_);
    write_held_bytes();
    return;
  }
  write_held_bytes();
  marker_.cancel_heading();
}

ScanState MarkerScanner::handle_level_digit(unsigned char c, unsigned char b) {
  if (c < '1' || c > '9') {
    // No heading after all: the marker goes back as text and its line is plain text.
    refuse_marker(offset());
    if (text_rule_) {
      give_back_heading();
      if (is_line_end(c)) return end_line(c, b);
      put(b);
      return ScanState::ScanText;
    }
    write_held_bytes();
    put(b);
    marker_.cancel_heading();
    if (c == kFormFeed) count_page();
    return ScanState::ScanText;
  }

  const int level = c - '0';
  if (observer_ != nullptr) observer_->heading(offset(), level);
  marker_.heading_level = static_cast<std::int16_t>(level);
  events_.heading(level);
  make_text([&] {
    write_attributes_on(config_, output_,
                        config_.heading_attributes[static_cast<std::size_t>(level - 1)]);
    put_text(heading_number_text(numbering_.level_counters, level, config_));
  });
  marker_.symbol_name.clear();
  // The captured heading text starts with the first byte after the number.
  capture_.clear();
  return ScanState::ScanName;
}

ScanState MarkerScanner::handle_name_character(unsigned char c, unsigned char b) {
  if (c == kFormFeed) {
    // The name so far is dropped; under the text rule the line ends, otherwise its
    // capture goes on.
    if (text_rule_) return end_line(c, b);
    count_page();
    put(b);
    return ScanState::ScanText;
  }
  if (marker_.symbol_name.take(c)) return ScanState::ScanName;

  // Any other byte, a "-" or "_" after ten characters included, ends the name.
  SymbolName& name = marker_.symbol_name;
  if (!name.empty()) {
    if (observer_ != nullptr && (marker_.capturing || marker_.symbol_reference)) {
      observer_->symbol_name(offset(), name.c_str(), marker_.capturing);
    }
    if (marker_.capturing) {
      define_symbol(name.c_str());
    } else if (marker_.symbol_reference) {
      reference_symbol(name.c_str());
    }
    name.clear();
  }
  if (text_rule_ && is_line_end(c)) return end_line(c, b);
  // After a reference this byte follows the inserted text; after a heading or caption
  // it is the first byte of the captured text.
  put(b);
  return ScanState::ScanText;
}

void MarkerScanner::define_symbol(const char* name) {
  const SymbolKind kind = marker_.figure_caption  ? SymbolKind::Figure
                          : marker_.table_caption ? SymbolKind::Table
                                                  : SymbolKind::Heading;
  events_.define(kind, name);
}

void MarkerScanner::reference_symbol(const char* name) {
  // A reference ends what a heading or caption line captures: its text is never part
  // of an entry.
  const SymbolNode* node = events_.reference(name);
  if (node == nullptr) return;
  make_text([&] { write_reference(output_, *node, marker_.number_reference); });
}

}  // namespace kelvidor
