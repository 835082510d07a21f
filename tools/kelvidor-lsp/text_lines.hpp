#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvidor::lsp {

// How the characters of a position count: UTF-8 bytes, or UTF-16 code units (two
// for a character beyond U+FFFF).
enum class PositionEncoding { Utf8, Utf16 };

// A place as the protocol gives it: a 0-based line and a 0-based character in it,
// counted in the agreed encoding.
struct Position {
  std::uint64_t line = 0;
  std::uint64_t character = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// The lines of one text, for turning byte offsets into positions and back. A line
// ends at a line feed, at a carriage return, or at both together, as editors count.
// Bytes that are no valid UTF-8 count as one character each.
class TextLines {
 public:
  explicit TextLines(std::string_view text);

  std::size_t line_count() const { return starts_.size(); }
  // The offset of the first byte of `line` (0-based).
  std::size_t line_start(std::size_t line) const { return starts_[line]; }

  Position position(std::size_t offset, PositionEncoding encoding) const;
  // The byte offset of `position`; a character past the end of its line stands for
  // the line's end, a line past the last for the end of the text.
  std::size_t offset(const Position& position, PositionEncoding encoding) const;

  // A 1-based line and byte column, as the checker reports them.
  std::size_t offset_of_column(std::uint64_t line, std::uint64_t column) const;

 private:
  // The line's bytes without its line end.
  std::string_view line_text(std::size_t line) const;

  std::string_view text_;
  std::vector<std::size_t> starts_;
};

}  // namespace kelvidor::lsp
