#include "document/scan_events.hpp"

#include <cstring>

#include "common/fatal_error.hpp"
#include "common/invariant.hpp"
#include "common/messages.hpp"
#include "document/heading_numbering.hpp"
#include "document/marker_commands.hpp"
#include "listings/caption_lists.hpp"
#include "numbering/level_number.hpp"

namespace kelvidor {

namespace {

enum class Event : unsigned char { Pages, Heading, Caption, Chapter, Entry, Define, Reference };

// A pages event, then the longest other one: an entry with its whole captured text.
// An event with a text is its tag, a byte about it, the text's length and the text.
constexpr std::size_t kPagesSize = 3;
constexpr std::size_t kTextHeader = 3;
constexpr std::size_t kLargestEvent = kPagesSize + kTextHeader + CapturedText::kLimit;

static_assert(CapturedText::kLimit <= 0xFF && SymbolName::kLimit <= 0xFF,
              "a text's length is recorded in one byte");

}  // namespace

ScanEventLog::ScanEventLog(ScanEventSink& sink)
    : sink_(sink), block_(std::make_unique_for_overwrite<unsigned char[]>(kBlockSize)) {}

unsigned char* ScanEventLog::begin_event(std::size_t size) {
  if (used_ + kLargestEvent > kBlockSize) {
    sink_.hand_over(block_, used_);
    used_ = 0;
  }
  unsigned char* at = block_.get() + used_;
  if ((pages_ & 0xFFFF) != 0) {
    at[0] = static_cast<unsigned char>(Event::Pages);
    at[1] = static_cast<unsigned char>(pages_);
    at[2] = static_cast<unsigned char>(pages_ >> 8);
    at += kPagesSize;
    used_ += kPagesSize;
  }
  pages_ = 0;
  used_ += size;
  return at;
}

void ScanEventLog::heading(int level) {
  unsigned char* at = begin_event(2);
  at[0] = static_cast<unsigned char>(Event::Heading);
  at[1] = static_cast<unsigned char>(level);
}

void ScanEventLog::caption(bool figure) {
  unsigned char* at = begin_event(2);
  at[0] = static_cast<unsigned char>(Event::Caption);
  at[1] = figure ? 1 : 0;
}

void ScanEventLog::chapter() { *begin_event(1) = static_cast<unsigned char>(Event::Chapter); }

void ScanEventLog::entry(Entry listing, std::string_view text) {
  text_event(static_cast<unsigned char>(Event::Entry), static_cast<unsigned char>(listing), text);
}

void ScanEventLog::define(SymbolKind kind, std::string_view name) {
  text_event(static_cast<unsigned char>(Event::Define), static_cast<unsigned char>(kind), name);
}

void ScanEventLog::reference(std::string_view name) {
  text_event(static_cast<unsigned char>(Event::Reference), 0, name);
}

void ScanEventLog::text_event(unsigned char event, unsigned char detail, std::string_view text) {
  unsigned char* at = begin_event(kTextHeader + text.size());
  at[0] = event;
  at[1] = detail;
  at[2] = static_cast<unsigned char>(text.size());
  std::memcpy(at + kTextHeader, text.data(), text.size());
}

void ScanEventLog::finish() {
  // Pages after the last event move the numbering the next document starts with.
  if ((pages_ & 0xFFFF) != 0) {
    begin_event(0);
  }
  if (used_ != 0) sink_.hand_over(block_, used_);
  used_ = 0;
}

void write_listing_entry(Entry listing, std::string_view text, RunState& state,
                         const ConfigBlock& config, Listings& listings) {
  // I1: the listings are written by pass 1 alone.
  KELVIDOR_ASSERT(I1, state.pass_number == 1);
  // A line longer than the capture is cut after its bytes; in UTF-8 text the cut may
  // fall inside a character, whose first bytes are then no text of the line.
  if (listings.text_columns == TextColumns::Utf8 && text.size() == CapturedText::kLimit) {
    text = without_cut_character(text);
  }
  switch (listing) {
    case Entry::Toc:
      write_toc_entry(state.numbering, text, config, *state.console, listings);
      return;
    case Entry::Figure:
      write_figure_entry(state.numbering, text, config, *state.console, listings);
      return;
    case Entry::Table:
      write_table_entry(state.numbering, text, config, *state.console, listings);
      return;
  }
}

void define_pass_1_symbol(const char* name, SymbolKind kind, RunState& state,
                          const ConfigBlock& config, SymbolTable& symbols) {
  // I1: names are defined by pass 1 alone.
  KELVIDOR_ASSERT(I1, state.pass_number == 1);
  symbols.define_symbol(name, kind, state.numbering, config.chapter_page_numbering == 1,
                        {state.input_file_name, *state.console});
}

void apply_scan_events(std::span<const unsigned char> events, RunState& state,
                       const ConfigBlock& config, SymbolTable& symbols, Listings& listings) {
  Numbering& numbering = state.numbering;
  Console& console = *state.console;
  // A name as the symbol table takes it: NUL-terminated.
  char name[SymbolName::kLimit + 1];
  const unsigned char* at = events.data();
  const unsigned char* const end = at + events.size();
  // The text of the event at `at`, which then moves past it.
  const auto take_text = [&at] {
    const std::string_view text(reinterpret_cast<const char*>(at + kTextHeader), at[2]);
    at += kTextHeader + text.size();
    return text;
  };
  // The same as a NUL-terminated name, as the symbol table takes it.
  const auto take_name = [&] {
    const std::string_view text = take_text();
    const std::size_t length = std::min(text.size(), SymbolName::kLimit);
    std::memcpy(name, text.data(), length);
    name[length] = '\0';
  };
  while (at < end) {
    switch (static_cast<Event>(at[0])) {
      case Event::Pages:
        numbering.page_number =
            static_cast<std::int16_t>(numbering.page_number + (at[1] | (at[2] << 8)));
        at += kPagesSize;
        break;
      case Event::Heading: {
        const int level = at[1];
        count_heading(numbering, level, config);
        // What its number would print, with nobody to write the number to.
        for (std::size_t i = 0; i < static_cast<std::size_t>(level); ++i) {
          report_too_large(numbering.level_counters[i], config.level_styles[i].style, console);
        }
        at += 2;
        break;
      }
      case Event::Caption: {
        const bool figure = at[1] != 0;
        const bool by_chapter = count_caption(numbering, figure, config);
        const CaptionNumbers& numbers = figure ? numbering.figure_numbers : numbering.table_numbers;
        if (by_chapter && numbers[0] != 0) {
          report_too_large(numbering.level_counters[0], config.level_styles[0].style, console);
        }
        at += 2;
        break;
      }
      case Event::Chapter:
        report_too_large(numbering.level_counters[0], config.level_styles[0].style, console);
        at += 1;
        break;
      case Event::Entry: {
        const auto listing = static_cast<Entry>(at[1]);
        write_listing_entry(listing, take_text(), state, config, listings);
        break;
      }
      case Event::Define: {
        const auto kind = static_cast<SymbolKind>(at[1]);
        take_name();
        define_pass_1_symbol(name, kind, state, config, symbols);
        break;
      }
      case Event::Reference:
        take_name();
        // Perhaps defined later in the run: the document is processed again in pass 2.
        if (symbols.find_symbol(name) == nullptr) state.needs_pass_2 = true;
        break;
      default:
        throw FatalError(messages::kProgramError);
    }
  }
}

}  // namespace kelvidor
