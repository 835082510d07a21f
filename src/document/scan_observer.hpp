#pragma once

#include <cstdint>

namespace kelvidor {

// What the scanner tells a checker about the markers it acts on, each with the offset
// of a byte in the document (0 for its first byte). kelvidor runs without one: the
// scanner tests for it only where it acts on a marker, never for a byte of plain text.
// Each call comes before the scanner acts, so the numbering is still as it was.
class ScanObserver {
 public:
  ScanObserver() = default;
  ScanObserver(const ScanObserver&) = delete;
  ScanObserver& operator=(const ScanObserver&) = delete;
  virtual ~ScanObserver() = default;

  // lead_in_1 at `offset` begins a marker (also when it begins one again in place of
  // an unfinished one). A lead_in_1 that the next byte shows to be text at once
  // (neither lead-in character follows it) begins none and is not reported: in prose
  // whose lead-in is a full stop that is every sentence's end.
  virtual void marker_started(std::uint64_t offset) = 0;

  // The byte at `offset` ends the marker without effect: it is no command, or no
  // level digit after "#" or "*"; at the end of the document `offset` is its size.
  // The `held` bytes before it go back as text; any blanks between them and `offset`
  // are lost, or under the text rule (TEXT/E) go back with them.
  virtual void marker_refused(std::uint64_t offset, int held) = 0;

  // The command character c at `offset` ("?", "P", "F", "T" or "@"; upper case) acts.
  virtual void command(std::uint64_t offset, unsigned char c) = 0;

  // The level digit at `offset` makes a heading of `level`, 1 to 9.
  virtual void heading(std::uint64_t offset, int level) = 0;

  // A name after a marker ends at `offset` (the byte after it, or the document's size)
  // and is defined, or referenced; `name` is what the symbol table is given.
  virtual void symbol_name(std::uint64_t offset, const char* name, bool definition) = 0;

  // The line-end byte at `offset` ends a heading or caption line.
  virtual void line_closed(std::uint64_t offset) = 0;
};

}  // namespace kelvidor
