#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelvidor::check {

struct LinePosition {
  std::uint64_t line = 1;    // 1-based
  std::uint64_t column = 1;  // 1-based, in bytes
  std::uint64_t line_start = 0;  // the offset of the line's first byte
};

// The line that `position` stands on, without its line end.
std::string_view line_text(std::span<const unsigned char> bytes, const LinePosition& position);

// Turns byte offsets of one document into lines and columns. A line ends at a line
// feed, or at a carriage return that no line feed follows; so LF, CR LF and CR files
// all count the lines an editor shows. Offsets up to the size of the document are
// valid (the size itself is the place after the last byte).
//
// The document is swept once, forward, as far as the offsets asked for: asking in
// ascending order costs one pass over the bytes in all.
class LineIndex {
 public:
  explicit LineIndex(std::span<const unsigned char> bytes) : bytes_(bytes) {}

  LinePosition locate(std::uint64_t offset);

  // Positions of all the offsets, in their order; asks in ascending order whatever the
  // order given.
  std::vector<LinePosition> locate_all(const std::vector<std::uint64_t>& offsets);

 private:
  // Moves the cursor forward to `offset`, counting the line ends passed.
  void advance(std::size_t offset);

  std::span<const unsigned char> bytes_;
  std::size_t at_ = 0;  // the cursor: line_ and line_start_ hold for it
  std::uint64_t line_ = 1;
  std::size_t line_start_ = 0;
};

}  // namespace kelvidor::check
