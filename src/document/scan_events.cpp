#include "document/scan_events.hpp"

#include <algorithm>
#include <cstring>

#include "base/fatal_error.hpp"
#include "base/messages.hpp"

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

ScanEventLog::ScanEventLog(BlockSink& sink)
    : sink_(sink), block_(std::make_unique_for_overwrite<unsigned char[]>(kBlockSize)) {}

unsigned char* ScanEventLog::begin_event(std::size_t size) {
  if (used_ + kLargestEvent > kBlockSize) {
    sink_.push(block_, used_);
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

void ScanEventLog::define(SymbolKind kind, const char* name) {
  text_event(static_cast<unsigned char>(Event::Define), static_cast<unsigned char>(kind), name);
}

const SymbolNode* ScanEventLog::reference(const char* name) {
  // A recorded scan writes nothing, so it needs no symbol; pass 1 looks the name up
  // when it replays the event.
  text_event(static_cast<unsigned char>(Event::Reference), 0, name);
  return nullptr;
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
  if (used_ != 0) sink_.push(block_, used_);
  used_ = 0;
}

void replay_scan_events(std::span<const unsigned char> events, ScanEvents& to) {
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
  // The same as a NUL-terminated name.
  const auto take_name = [&] {
    const std::string_view text = take_text();
    const std::size_t length = std::min(text.size(), SymbolName::kLimit);
    std::memcpy(name, text.data(), length);
    name[length] = '\0';
    return name;
  };
  while (at < end) {
    switch (static_cast<Event>(at[0])) {
      case Event::Pages:
        to.pages(at[1] | (at[2] << 8));
        at += kPagesSize;
        break;
      case Event::Heading:
        to.heading(at[1]);
        at += 2;
        break;
      case Event::Caption:
        to.caption(at[1] != 0);
        at += 2;
        break;
      case Event::Chapter:
        to.chapter();
        at += 1;
        break;
      case Event::Entry: {
        const auto listing = static_cast<Entry>(at[1]);
        to.entry(listing, take_text());
        break;
      }
      case Event::Define: {
        const auto kind = static_cast<SymbolKind>(at[1]);
        to.define(kind, take_name());
        break;
      }
      case Event::Reference:
        (void)to.reference(take_name());
        break;
      default:
        throw FatalError(messages::kProgramError);
    }
  }
}

}  // namespace kelvidor
