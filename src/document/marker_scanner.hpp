#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "config/config_block.hpp"
#include "document/captured_text.hpp"
#include "document/document_streams.hpp"
#include "document/marker_commands.hpp"
#include "document/marker_state.hpp"
#include "document/scan_events.hpp"
#include "document/scan_observer.hpp"
#include "numbering/level_number.hpp"
#include "numbering/numbering.hpp"

namespace kelvidor {

// Scanner states. Only in ScanText, with nothing captured, does a scan stand as one
// from the start of a document (at_fresh_line), where a part may begin: I2 of
// docs/design.md.
enum class ScanState : int {
  ScanText = 0,
  ScanLeadIn1 = 1,
  ScanLeadIn2 = 2,
  ScanCommand = 9,
  ScanLevel = 10,
  ScanName = 11,
};

// How a byte is judged. By its low seven bits, as older 8-bit documents expect, so that
// 0x8D ends a line like 0x0D; or, for UTF-8 text, whole: bytes 0x80 to 0xFF are then
// always text, never a lead-in, command, name or line-end character.
enum class ScanRule { LowSevenBits, Utf8 };

// How the scanner reads a document, as the command line asks.
struct ScanOptions {
  ScanRule rule = ScanRule::LowSevenBits;
  // TEXT/E: what is no marker is text exactly as written. A line end ends its line in
  // every state, and lead-in characters that start no marker, with the blanks after
  // them, go back to the copy and leave the line what it was. Off: the older rule, by
  // which such a line end is plain text and every byte after the lead-in characters
  // ends the line's heading or caption.
  bool text = false;
};

// Carries one document from input to output, and reports what its markers ask for to
// `events` as it comes to them; it changes nothing of the run itself. The number text
// it writes reads `numbering`, which the events move when they take effect at once
// (ScanEffects); a scan whose events are only recorded writes nothing. The handlers
// take the decision character c (the byte as the scan rule judges it) and the byte b,
// and return the next state.
class MarkerScanner {
 public:
  MarkerScanner(const Numbering& numbering, const ConfigBlock& config, DocumentStreams& streams,
                ScanEvents& events, ScanOptions options = {});
  // Not copied: its output sink points back at it.
  MarkerScanner(const MarkerScanner&) = delete;
  MarkerScanner& operator=(const MarkerScanner&) = delete;

  // Scans every byte of the document open in the streams, to its end.
  void scan_open_document();

  // The loop of scan_open_document up to the end of the input (or its limit), from
  // `scan_state`; returns the state it ends in, with the document not finished.
  ScanState scan_bytes(ScanState scan_state);
  // The same, a byte at a time, up to and with the first line feed (by its decision
  // character), or the end of the input.
  ScanState scan_through_line_feed(ScanState scan_state);
  // Whether the scan, in `scan_state`, stands as a new scanner does at the start of a
  // document: in plain text, on no heading or caption line, nothing captured. What
  // follows is then scanned alike from here and from a start afresh.
  bool at_fresh_line(ScanState scan_state) const;

  // What the end of the input does in `scan_state`: an unfinished marker is written
  // back as text, a name being collected is dropped, and a heading or caption line
  // still open is completed here, without a line-end byte, so that nothing of it
  // reaches the next document.
  void finish_document(ScanState scan_state);

  // The heading or caption text captured so far on the current line.
  std::string_view captured_text() const { return capture_.text(); }

  // Tells `observer` (none: nullptr, as kelvidor runs) about every marker acted on.
  void set_observer(ScanObserver* observer) { observer_ = observer; }

 private:
  // The lead-in characters and, after "#" or "*", the command character of a marker
  // that is still undecided; under the text rule also the blanks between them, which
  // stand after the first `blanks_after` bytes.
  struct HeldBytes {
    unsigned char bytes[4] = {};
    int count = 0;
    std::string blanks;
    int blanks_after = 0;
  };

  // Hands c and b to the handler of `scan_state` and returns the next state; a state
  // outside the six throws FatalError "Program error # 01".
  ScanState dispatch(ScanState scan_state, unsigned char c, unsigned char b);
  ScanState handle_text(unsigned char c, unsigned char b);
  ScanState handle_lead_in_1(unsigned char c, unsigned char b);
  ScanState handle_lead_in_2(unsigned char c, unsigned char b);
  ScanState handle_command(unsigned char c, unsigned char b);
  // Under the text rule, after the lead-in: a blank, a form feed or no command at all,
  // which is no marker, and stays text.
  ScanState keep_as_text(MarkerCommand command, unsigned char c, unsigned char b);
  ScanState handle_level_digit(unsigned char c, unsigned char b);
  ScanState handle_name_character(unsigned char c, unsigned char b);
  void finish_line(unsigned char b);
  void write_held_bytes();
  ScanState handle_lead_in(unsigned char c, unsigned char b, int next_lead_in,
                           ScanState next_state);
  void hold(unsigned char b);
  std::span<const unsigned char> held_bytes() const {
    return {held_.bytes, static_cast<std::size_t>(held_.count)};
  }
  // A heading command whose level digit never came: its bytes go back as text.
  void give_back_heading();
  // A line end in any state, under the text rule as in plain text: the line ends, and
  // a form feed counts its page after the line's entry.
  ScanState end_line(unsigned char c, unsigned char b);
  void write_caption(bool figure);
  // The end-of-line work before the line-end byte: on a heading or caption line, the
  // off-sequences and the entry.
  void close_line();
  const AttributeSet& heading_set() const;
  void count_page() { events_.pages(1); }
  // Every byte the scanner writes goes through here, so that a captured line's text
  // is kept for its listing entry.
  void put(unsigned char b) {
    if (marker_.capturing) capture_.add(b);
    streams_.put_document_byte(b);
  }
  void put_text(std::string_view text);
  // Writes what `write` makes: attributes, a number, a label or a reference's text,
  // which no captured text takes. Where the output goes nowhere it is not made at all;
  // the events before it are reported all the same.
  template <class Write>
  void make_text(const Write& write) {
    if (!streams_.discards_output()) write();
  }
  LevelText level_text(std::size_t level_index) const;
  void define_symbol(const char* name);
  void reference_symbol(const char* name);
  // Copies the run of ordinary text bytes at the read position in one go; see the loop.
  void copy_text_run();
  // Takes the run of name characters at the read position in one go.
  void take_name_run();

  // The offset of the byte being handled.
  std::uint64_t offset() const { return streams_.input_offset() - 1; }
  void refuse_marker(std::uint64_t at) {
    if (observer_ != nullptr) observer_->marker_refused(at, held_.count);
  }

  const Numbering& numbering_;
  const ConfigBlock& config_;
  DocumentStreams& streams_;
  ScanEvents& events_;
  HeldBytes held_;
  MarkerState marker_;
  CapturedText capture_;
  ScanObserver* observer_ = nullptr;
  // 0x7F or, under the UTF-8 rule, 0xFF: the decision character is the byte ANDed
  // with it.
  unsigned char decision_mask_;
  bool text_rule_;
  // What the line was told before the heading command now in ScanLevel, for the text
  // rule to give back should no level digit follow.
  MarkerState::LineFlags flags_before_heading_{};
  // The lead-in characters as decision characters compare with them: one of 0x80 or
  // above, which no decision character can match under either rule, is kNoCharacter;
  // 0 (not used) stays 0.
  int lead_in_1_;
  int lead_in_2_;
  int lead_in_3_;

  // The document output as a sink for the attribute writers and the references, with
  // capture like every other byte the scanner writes.
  class Output final : public ByteSink {
   public:
    explicit Output(MarkerScanner& scanner) : scanner_(scanner) {}
    void put(unsigned char byte) override { scanner_.put(byte); }
    void put(std::string_view bytes) override { scanner_.put_text(bytes); }

   private:
    MarkerScanner& scanner_;
  };
  Output output_{*this};
};

}  // namespace kelvidor
