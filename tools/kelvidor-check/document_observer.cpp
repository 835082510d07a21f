/*
 * Turns the events of one document's scan into findings: names that go missing or collide,
 * contents entries that are lost or run on, numbers that overflow, and UTF-8 bytes read as marker
 * characters. load_document supplies the bytes, the marker events follow in document order, and
 * finish closes what is still open. A marker that expects a name leaves it pending until
 * symbol_name takes it or a later event settles it; an open heading or caption entry likewise
 * waits for its line end. Numbering in run_ is read as it stood before the current marker was
 * counted.
 */
#include "document_observer.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "base/bytes.hpp"
#include "utf8.hpp"

namespace kelvidor::check {

namespace {

// Names that agree in their first ten characters, case aside, share one symbol, which is where the
// collisions come from.
constexpr std::size_t kNameLimit = 10;
// The last value a counter can hold: one more wraps to -32768, so a counter found equal to this is
// about to wrap.
constexpr std::int16_t kLargest = std::numeric_limits<std::int16_t>::max();

std::string hex_byte(unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[b >> 4] + kHex[b & 0x0F];
}

// Plain ASCII ranges, because std::isalnum would make the answer depend on the locale.
bool is_name_character(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// How a decision character reads in a message.
std::string character_name(unsigned char c) {
  switch (c) {
    case kLineFeed:
      return "a line feed";
    case kFormFeed:
      return "a form feed";
    case kCarriageReturn:
      return "a carriage return";
    case kBlank:
      return "a blank";
    default:
      break;
  }
  // Printable ASCII is shown as itself; the remaining control characters and bytes from 0x7F up
  // would not be readable in a message, so they appear in hexadecimal.
  if (c > 0x20 && c < 0x7F) return in_quotes(std::string(1, static_cast<char>(c)));
  return hex_byte(c);
}

}  // namespace

// Settles a reference whose definition is known. `key` is the symbol, upper case and at most ten
// characters, while `written` is the name as the document spells it. With "introduction" defined,
// the key is INTRODUCTI: "Introduction" and "introducti" pass without a finding, but "INTRODUCTIX"
// reaches the same key by being cut and is reported as a collision.
void refer_to(Definition& defined, const Site& site, const std::string& written,
              std::string_view key, Findings& findings) {
  // Set before the spellings are compared, so a colliding reference still counts as a use of the
  // definition it resolves to.
  defined.referenced = true;
  // Written as the symbol itself (the first ten characters of a longer name), it is
  // what kelvidor resolves: no collision.
  if (upper(written) == upper(defined.written) || upper(written) == key) return;
  Found* found = findings.add_at(
      site, make_diagnostic(rules::kNameCollision, {},
                            "name " + in_quotes(written) + " is cut to " + in_quotes(key) +
                                " and refers to " + in_quotes(defined.written),
                            written));
  Findings::add_note(found, defined.site, in_quotes(defined.written) + " is defined here");
}

LoadedDocument load_document(const std::string& name, bool utf8) {
  return load_document(BookFile::open(name, true), utf8);
}

// Notes where bytes 0x8C inside UTF-8 characters will act as form feeds, since 0x8C without its
// top bit is 0x0C. The first offset is kept and the others are just counted, so that finish can
// report them in one finding. A 0x8C outside a UTF-8 character is passed over.
LoadedDocument load_document(BookFile file, bool utf8) {
  LoadedDocument document{std::move(file), std::nullopt, 0};
  // Taken from document.file, not from the parameter, which the move above has emptied.
  const std::span<const unsigned char> bytes = document.file.bytes();
  // Here 0x8C is text, so first_form_feed stays empty and finish has nothing to report.
  if (utf8) return document;
  const unsigned char* const data = bytes.data();
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const void* found = std::memchr(data + at, 0x8C, bytes.size() - at);
    if (found == nullptr) break;
    // Jumps to the byte found; the loop's increment then steps past it, so a byte is not counted
    // twice.
    at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data);
    if (!in_utf8_character(bytes, at)) continue;
    if (document.first_form_feed) {
      ++document.more_form_feeds;
    } else {
      document.first_form_feed = at;
    }
  }
  return document;
}

Found* DocumentObserver::warn(const Rule& rule, std::uint64_t offset, std::uint64_t length,
                              std::string message, std::string symbol) {
  return findings_.add_at({document_, offset, length},
                          make_diagnostic(rule, {}, std::move(message), std::move(symbol)));
}

// Checks the bytes from `from` to `last`, both included, and reports the first that belongs to a
// UTF-8 character, so one marker or name yields at most one such finding. `last_part` says what
// the byte at `last` is, from which the roles of the others follow.
void DocumentObserver::check_marker_bytes(std::uint64_t from, std::uint64_t last,
                                          MarkerPart last_part) {
  if (run_.utf8) return;
  for (std::uint64_t at = from; at <= last && at < bytes_.size(); ++at) {
    const auto i = static_cast<std::size_t>(at);
    if (!in_utf8_character(bytes_, i)) continue;
    // What the byte counts as without its top bit: 0xAE becomes 0x2E, a full stop, and 0xA0
    // becomes 0x20, a blank.
    const auto c = static_cast<unsigned char>(bytes_[i] & 0x7F);
    const char* role = "a lead-in character";
    // In a name the bytes all have the same role. Otherwise the position decides: the last byte is
    // the command or the digit, a blank stands between lead-in and command, and the byte just
    // before a level digit is the command character.
    if (last_part == MarkerPart::Name) {
      role = "a name character";
    } else if (at == last) {
      role = last_part == MarkerPart::Command ? "the command character" : "the level digit";
    } else if (c == ' ') {
      role = "a blank before the command";
    } else if (at + 1 == last && last_part == MarkerPart::LevelDigit) {
      role = "the command character";
    }
    warn(rules::kUtf8Byte, at, 1,
         "byte " + hex_byte(bytes_[i]) + " of a UTF-8 character counts as " + character_name(c) +
             ", " + role + ", and the text is taken as a marker; " +
             "UTF-8/E (--utf-8 here) keeps bytes 0x80 to 0xFF as text");
    return;
  }
}

// Brings the page tally up to `offset`, counting the form feeds since the last look from the
// change in the page number. It has to run before a chapter heading resets the page, or the pages
// before that heading would be missed.
void DocumentObserver::observe_page(std::uint64_t offset) {
  const std::int16_t page = run_.numbering.page_number;
  // Pages only grow between two looks (a chapter's reset is looked at on its own), so
  // the difference is the form feeds counted, and passing 32767 shows as a fall.
  const auto increments = static_cast<std::uint16_t>(static_cast<std::uint16_t>(page) -
                                                     static_cast<std::uint16_t>(tally_.last_page));
  // The subtraction is modulo 65536, so it holds across a wrap: from 32766 to -32767 gives 3 form
  // feeds.
  tally_.page_increments += increments;
  // Added as int, where the sum can pass 32767: 32766 + 3 is 32769. page_wrapped keeps the wrap
  // from being reported again until the page is back at 0 or above.
  if (static_cast<int>(tally_.last_page) + increments > kLargest && !tally_.page_wrapped) {
    tally_.page_wrapped = true;
    // At the form feed that passes 32767: the how-many-th since the last look it takes.
    const auto needed = static_cast<std::uint64_t>(kLargest - tally_.last_page) + 1;
    // Used as it is when the search below does not reach the form feed it needs. In the example of
    // 32766, `needed` is 2: the first form feed gives 32767 and the second wraps.
    std::uint64_t at = offset;
    std::uint64_t seen = 0;
    const std::uint64_t end = std::min<std::uint64_t>(offset, bytes_.size());
    for (std::uint64_t i = last_look_; i < end; ++i) {
      if (decision(static_cast<std::size_t>(i)) == kFormFeed && ++seen == needed) {
        at = i;
        break;
      }
    }
    warn(rules::kNumberWrap, at, 1, "the page number passes 32767 and wraps to -32768");
  }
  if (page >= 0) tally_.page_wrapped = false;
  tally_.last_page = page;
  last_look_ = offset;
}

// Remembers that a name should begin right after `offset`. The marker's start is copied because
// marker_start_ belongs to a later marker by the time settle_name may need it.
void DocumentObserver::expect_name(std::uint64_t offset, bool reference) {
  name_start_ = offset + 1;
  name_pending_ = true;
  name_is_reference_ = reference;
  name_marker_ = marker_start_;
}

// Handles a name that was expected but not delivered by symbol_name, which clears the pending
// flag. Events that can set up a new name call this first, or the old one would be overwritten
// without a finding.
void DocumentObserver::settle_name() {
  if (!name_pending_) return;
  name_pending_ = false;
  std::size_t end = static_cast<std::size_t>(name_start_);
  while (end < bytes_.size() && is_name_character(decision(end))) ++end;
  // No name character follows. For a heading or caption that is no finding, as its name may be
  // left out; for a reference it is one, unless a lead-in follows, as in "..?..".
  if (end == name_start_) {
    // A reference with no name right before the first lead-in character writes that
    // character as text: the way to write a lead-in that would start a marker.
    const bool literal_lead_in =
        end < bytes_.size() && decision(end) == run_.config.lead_in_1;
    if (name_is_reference_ && !literal_lead_in) {
      warn(rules::kEmptyReference, name_marker_, name_start_ - name_marker_,
           "this reference marker has no name after it: the marker is lost from the copy and "
           "nothing takes its place");
    }
    return;
  }
  std::string written;
  for (std::size_t at = static_cast<std::size_t>(name_start_); at < end; ++at) {
    written += static_cast<char>(decision(at) & 0x7F);
  }
  // Name characters are there but symbol_name did not come, so the name was cut off before the
  // scanner could accept it.
  warn(rules::kDroppedName, name_start_, end - name_start_,
       "name " + in_quotes(written) + " is dropped by " +
           (end < bytes_.size() ? "the form feed after it" : "the end of the document") +
           ": it is not " + (name_is_reference_ ? "referenced" : "defined"),
       written);
}

void DocumentObserver::open_entry(unsigned char kind, std::uint64_t last) {
  // The length covers the marker alone: one that starts at 20 and ends with its digit at 23 has
  // length 4.
  entry_ = OpenEntry{marker_start_, last + 1 - marker_start_, kind};
}

// Reports the first line end found between the open entry's marker and `end_offset`. The byte at
// `end_offset` is left out, because that is the one that really ends the entry. Callers run this
// while entry_ is still set.
void DocumentObserver::report_merged(std::uint64_t end_offset) {
  // An entry that runs over a line end: the byte before that line end was taken as
  // text, not as the end of the line.
  const auto end = static_cast<std::size_t>(std::min<std::uint64_t>(end_offset, bytes_.size()));
  // Starts after the marker, so there is a byte before `at` for the test of what precedes the line
  // end.
  for (auto at = static_cast<std::size_t>(entry_->start + entry_->length); at < end; ++at) {
    const unsigned char c = decision(at);
    if (c != kLineFeed && c != kCarriageReturn) continue;
    const unsigned char before = decision(at - 1);
    const bool lead_in = before == run_.config.lead_in_1 || before == run_.config.lead_in_2;
    Found* found = warn(
        rules::kMergedEntry, entry_->start, entry_->length,
        std::string("the entry of this ") + (entry_->kind == '#' ? "heading" : "caption") +
            " takes in the lines after it: " + character_name(c) + " at " + kSiteMark +
            " comes after " +
            (lead_in ? "a lead-in character, and such a line end is text"
                     : "a name, whose end is written as text") +
            text_rule_note() + " ends the entry there");
    // warn can return nullptr, so the second place, shown where kSiteMark stands in the message,
    // is set only on a finding that exists.
    if (found != nullptr) found->message_site = Site{document_, at, 1};
    return;
  }
}

// Drops the open entry with a finding, or does nothing when none is open. `why` names what ended
// it at `offset`, and `text_rule_keeps` chooses whether the message offers the text rule as a
// remedy.
void DocumentObserver::entry_lost(std::uint64_t offset, std::string_view why,
                                  bool text_rule_keeps) {
  if (!entry_) return;
  // Comes first because it reads entry_; an entry may have run over a line end before it was lost.
  report_merged(offset);
  const char* listing = entry_->kind == '#'   ? "the table of contents"
                        : entry_->kind == 'F' ? "the list of figures"
                                              : "the list of tables";
  Found* found = warn(
      rules::kLostEntry, entry_->start, entry_->length,
      std::string("the entry of this ") + (entry_->kind == '#' ? "heading" : "caption") +
          " is lost from " + listing + ", while the copy shows the line: " + std::string(why) + " at " +
          kSiteMark + " ends it" +
          (text_rule_keeps ? text_rule_note() + " keeps the entry" : "; TEXT/E does not change this"));
  if (found != nullptr) found->message_site = Site{document_, offset, 1};
  // Without this, the end of the line or of the document would treat the lost entry as one that
  // closed normally.
  entry_.reset();
}

// Handles lead-in characters that turned out to start no marker. `held` is the number of
// characters kept from marker_start_ on, and `offset` is where the attempt ended, so what lies
// between `marked` and `offset` is blanks.
void DocumentObserver::marker_refused(std::uint64_t offset, int held) {
  settle_name();
  const std::uint64_t marked = marker_start_ + static_cast<std::uint64_t>(held);
  const ConfigBlock& config = run_.config;
  // A zero character ends the lead-in, so the third counts only when the second is set: '.', '.',
  // 0 gives 2.
  const int lead_in_length = 1 + (config.lead_in_2 != 0 ? 1 : 0) +
                             (config.lead_in_2 != 0 && config.lead_in_3 != 0 ? 1 : 0);
  const bool at_end = offset >= bytes_.size();
  // One character more than the lead-in means a command was read too; a heading command gets here
  // when its level digit is missing.
  if (held == lead_in_length + 1 && marked <= bytes_.size()) {
    const unsigned char command = decision(static_cast<std::size_t>(marked - 1));
    if (command == '#' || command == '*') {
      // The heading command itself ends the line's entry; under the text rule it is
      // only text, and the entry stays.
      if (!run_.text) entry_lost(marker_start_, "the heading marker", true);
      // The range includes the character that is not a digit, if there is one: 4 bytes for "..#x",
      // 3 for "..#" at the end of the document.
      warn(rules::kHeadingAsText, marker_start_, offset + (at_end ? 0 : 1) - marker_start_,
           std::string("no heading: '") + static_cast<char>(command) + "' is followed by " +
               (at_end ? std::string("the end of the document")
                       : character_name(decision(static_cast<std::size_t>(offset)))) +
               ", not a level digit 1 to 9, and the marker stays in the copy as text");
      return;
    }
  }
  if (run_.text) return;  // the lead-in characters and blanks go back as they were
  // At the end of the document the entry is not lost: finish closes it.
  if (entry_ && !at_end) {
    entry_lost(offset,
               character_name(decision(static_cast<std::size_t>(offset))) +
                   " after lead-in characters, which starts no marker,",
               true);
  }
  // No blanks were swallowed, so nothing is missing from the copy.
  if (offset <= marked) return;
  // For "..  x" with the marker at 0 and `held` 2, `marked` is 2 and `offset` 4: two blanks are
  // lost.
  const std::uint64_t blanks = offset - marked;
  Found* found = warn(
      rules::kLostBlank, marker_start_, offset - marker_start_,
      blanks == 1 ? "the blank after these lead-in characters is lost from the copy: no "
                    "command follows" + text_rule_note() + " keeps it"
                  : "the " + std::to_string(blanks) +
                        " blanks after these lead-in characters are lost from the copy: no "
                        "command follows" + text_rule_note() + " keeps them");
  // A reference with no name and the lead-in again write the lead-in as text, and the
  // blanks after it stay.
  std::string lead_in(1, static_cast<char>(config.lead_in_1));
  if (config.lead_in_2 != 0) {
    lead_in += static_cast<char>(config.lead_in_2);
    if (config.lead_in_3 != 0) lead_in += static_cast<char>(config.lead_in_3);
  }
  // A pure insertion, of length 0, between the lead-in and the blanks: "..  x" becomes "..?..  x",
  // which settle_name accepts as a literal lead-in.
  Findings::add_fix(found, {document_, marked, 0}, "?" + lead_in,
                    "insert '?" + lead_in + "' after the lead-in characters to keep the blanks",
                    true);
}

// Handles the one-character commands. The order matters: the previous name is settled before
// expect_name replaces it, and the previous entry is given up before open_entry stores the new
// one, which would otherwise be reported as lost itself.
void DocumentObserver::command(std::uint64_t offset, unsigned char c) {
  settle_name();
  check_marker_bytes(marker_start_, offset, MarkerPart::Command);
  observe_page(marker_start_);
  // '@' takes no name. '?' and 'P' refer to a symbol, and the other commands define one.
  if (c != '@') expect_name(offset, c == '?' || c == 'P');
  entry_lost(marker_start_,
             c == 'F' || c == 'T' ? "a second marker"
             : c == '@'           ? "the '@' marker"
                                  : "a reference marker",
             false);
  const ConfigBlock& config = run_.config;
  if (c == 'F' || c == 'T') {
    open_entry(c, offset);
    const bool figure = c == 'F';
    ++(figure ? tally_.summary.figures : tally_.summary.tables);
    const CaptionNumbers& numbers =
        figure ? run_.numbering.figure_numbers : run_.numbering.table_numbers;
    const bool by_chapter = (figure ? config.figures_by_chapter : config.tables_by_chapter) == 1;
    // Looks at the number this caption is printed from: slot 1 when numbered by chapter, slot 0
    // when numbered through the book.
    if (numbers[by_chapter ? 1 : 0] == kLargest) {
      warn(rules::kNumberWrap, marker_start_, offset + 1 - marker_start_,
           std::string(figure ? "the figure" : "the table") +
               " number passes 32767 and wraps to -32768");
    }
  }
}

// Handles a heading, in the same order as command. `level` must be 1 to 9, as it indexes the
// counters. At a level-1 heading with pages numbered by chapter, last_page is set to 1 after the
// pages before it are counted; otherwise a fall from 5 to 1 would read as 65532 form feeds and a
// false wrap.
void DocumentObserver::heading(std::uint64_t offset, int level) {
  settle_name();
  check_marker_bytes(marker_start_, offset, MarkerPart::LevelDigit);
  observe_page(marker_start_);
  expect_name(offset, false);
  entry_lost(marker_start_, "a second marker", false);
  open_entry('#', offset);
  const auto index = static_cast<std::size_t>(level - 1);
  ++tally_.summary.headings[index];
  const Counters& counters = run_.numbering.level_counters;
  std::string skipped;
  int skipped_count = 0;
  // A higher level still at 0 has had no heading yet: a book that opens with level 3 is told that
  // levels 1, 2 are skipped.
  for (std::size_t i = 0; i < index; ++i) {
    if (counters[i] != 0) continue;
    if (skipped_count++ != 0) skipped += ", ";
    skipped += std::to_string(i + 1);
  }
  if (skipped_count != 0) {
    warn(rules::kLevelSkip, marker_start_, offset + 1 - marker_start_,
         "level-" + std::to_string(level) + " heading skips level" +
             (skipped_count == 1 ? " " : "s ") + skipped + ": its number shows a 0 there");
  }
  const NumberStyle style = run_.config.level_styles[index].style;
  // The counter does not yet include this heading, so 99 means this is the hundredth. Testing for
  // equality reports the passing once, not at each later heading.
  if (counters[index] == 99 && style != NumberStyle::Decimal) {
    warn(rules::kNumberTooLarge, marker_start_, offset + 1 - marker_start_,
         "the level-" + std::to_string(level) + " number passes 99, which " +
             (style == NumberStyle::UpperRoman || style == NumberStyle::LowerRoman ? "roman"
                                                                                  : "alphabetic") +
             " numbers do not go beyond: kelvidor writes it in decimal and prints \"Level "
             "number 100 too large\"");
  }
  if (counters[index] == kLargest) {
    warn(rules::kNumberWrap, marker_start_, offset + 1 - marker_start_,
         "the level-" + std::to_string(level) + " counter passes 32767 and wraps to -32768");
  }
  // A chapter restarts the pages when they are numbered by chapter.
  if (level == 1 && run_.config.chapter_page_numbering == 1) tally_.last_page = 1;
}

// Receives a complete name: it runs from name_start_ up to, but not including, `offset`, and
// `name` is the symbol made from it. The pending flag is simply cleared, since nothing is left to
// settle.
void DocumentObserver::symbol_name(std::uint64_t offset, const char* name, bool definition) {
  name_pending_ = false;
  check_marker_bytes(name_start_, offset - 1, MarkerPart::Name);
  const Site site{document_, name_start_, offset - name_start_};
  std::string written = written_name(offset);
  // Has to come before `written` is moved into the definition or the reference below.
  check_name_length(offset, name, written);
  if (definition) {
    observe_page(name_start_);
    symbol_defined(site, name, std::move(written));
  } else {
    symbol_referenced(site, name, std::move(written));
  }
}

// Gives the name in full and in its own case, with top bits removed, so that messages and
// collision tests can tell apart names that share a symbol.
std::string DocumentObserver::written_name(std::uint64_t end) const {
  std::string written;
  for (std::uint64_t at = name_start_; at < end; ++at) {
    written += static_cast<char>(bytes_[static_cast<std::size_t>(at)] & 0x7F);
  }
  return written;
}

// Tells two cases apart. Letters and digits past the tenth are taken in and cut, so "introduction"
// is a long name; a '-' or '_' there ends the name, so "introducti-on" leaves "-on" in the text.
// The tests are independent, and "introduction-x" meets both.
void DocumentObserver::check_name_length(std::uint64_t offset, const char* name,
                                         const std::string& written) {
  if (offset < bytes_.size() && std::strlen(name) == kNameLimit) {
    const unsigned char next = decision(static_cast<std::size_t>(offset));
    if (next == '-' || next == '_') {
      std::size_t end = static_cast<std::size_t>(offset);
      while (end < bytes_.size() && is_name_character(decision(end))) ++end;
      std::string rest;
      for (std::size_t at = static_cast<std::size_t>(offset); at < end; ++at) {
        rest += static_cast<char>(decision(at));
      }
      // The range covers the part left in the text as well, to show the whole word that was
      // probably meant as the name; the symbol passed along is just the part that was taken.
      warn(rules::kCutName, name_start_, end - name_start_,
           "name " + in_quotes(written + rest) + " ends at the " + character_name(next) +
               " after its tenth character: " + in_quotes(rest) + " stays in the text",
           written);
    }
  }
  if (written.size() > kNameLimit) {
    warn(rules::kLongName, name_start_, offset - name_start_,
         "name " + in_quotes(written) + " is longer than ten characters and is cut to " +
             in_quotes(name),
         written);
  }
}

void DocumentObserver::symbol_referenced(const Site& site, const char* name, std::string written) {
  ++tally_.summary.references;
  const auto first = tally_.definition_of.find(name);
  if (run_.symbols.find_symbol(name) == nullptr || first == tally_.definition_of.end()) {
    // The definition may still come later in the book, so the reference is kept with its site,
    // spelling and key instead of being reported now.
    tally_.open_references.push_back({site, std::move(written), name});
    return;
  }
  refer_to(tally_.definitions[first->second], site, written, name, findings_);
}

// Runs before the scanner's symbol is in the table, so a name not found there is a first
// definition, recorded if there is room. With room for 2 symbols, the third gets the no-room
// finding and no record, and references to it stay open.
void DocumentObserver::symbol_defined(const Site& site, const char* name, std::string written) {
  const SymbolTable& symbols = run_.symbols;
  if (symbols.find_symbol(name) == nullptr) {
    if (symbols.size() < symbols.capacity()) {
      // Maps to an index, which stays valid as definitions grows; it is the size before the push,
      // so this line has to come first.
      tally_.definition_of.emplace(name, tally_.definitions.size());
      tally_.definitions.push_back({site, std::move(written), false});
    } else {
      findings_.add_at(site, make_diagnostic(rules::kNoRoom, {},
                                             "no room for symbol " + in_quotes(written) +
                                                 ": the symbol table holds " +
                                                 std::to_string(symbols.capacity()) +
                                                 " symbols, and this one stays undefined",
                                             written));
    }
    return;
  }
  const auto first = tally_.definition_of.find(name);
  // The symbol is in the table but has no recorded definition here, so there is no earlier place
  // to point to.
  if (first == tally_.definition_of.end()) return;
  const Definition& defined = tally_.definitions[first->second];
  // Case is ignored: "Later" and "LATER" are a duplicate, "introduction" and "introductory" a
  // collision. Unlike in refer_to, the bare ten-character form gets no exception here, as it would
  // be a second definition under another name.
  const bool collides = upper(written) != upper(defined.written);
  Found* found = findings_.add_at(
      site, collides
                ? make_diagnostic(rules::kNameCollision, {},
                                  "name " + in_quotes(written) + " is cut to " + in_quotes(name) +
                                      ", the symbol of " + in_quotes(defined.written) +
                                      ", which is defined already",
                                  written)
                : make_diagnostic(rules::kDuplicateSymbol, {},
                                  "symbol " + in_quotes(written) +
                                      " is defined again; the first definition counts",
                                  written));
  Findings::add_note(found, defined.site,
                     "the first definition of " + in_quotes(defined.written) + ", which counts");
}

// The line of a heading or caption ends at `offset`, and its entry closes normally, so it is
// dropped without a lost-entry finding.
void DocumentObserver::line_closed(std::uint64_t offset) {
  settle_name();
  if (entry_) {
    report_merged(offset);
    entry_.reset();
  }
  // The listing entry of the line carries the page.
  observe_page(offset);
  if (run_.utf8) return;
  const auto at = static_cast<std::size_t>(offset);
  // The line end itself may be part of a character: 0x8A counts as a line feed and 0x8D as a
  // carriage return.
  if (!in_utf8_character(bytes_, at)) return;
  warn(rules::kUtf8Byte, offset, 1,
       "byte " + hex_byte(bytes_[at]) + " of a UTF-8 character counts as " +
           character_name(static_cast<unsigned char>(bytes_[at] & 0x7F)) +
           " and ends this heading or caption line; UTF-8/E (--utf-8 here) keeps bytes 0x80 "
           "to 0xFF as text");
}

// Must come after the last event of the scan: it settles a name still pending, closes an open
// entry and counts the pages up to the end.
void DocumentObserver::finish(const LoadedDocument& document) {
  settle_name();
  // A heading or caption line that the document's end closes.
  if (entry_) {
    report_merged(bytes_.size());
    entry_.reset();
  }
  observe_page(bytes_.size());
  if (!document.first_form_feed) return;
  std::string message =
      "byte 0x8C of a UTF-8 character counts as a form feed and begins a new page; UTF-8/E "
      "(--utf-8 here) keeps bytes 0x80 to 0xFF as text";
  // Three such bytes give one finding at the first, with "(2 more in this document)" added.
  if (document.more_form_feeds != 0) {
    message += " (" + std::to_string(document.more_form_feeds) + " more in this document)";
  }
  warn(rules::kUtf8Byte, *document.first_form_feed, 1, std::move(message));
}

}  // namespace kelvidor::check
