/*
 * Converts between byte offsets in a text and zero-based line and character positions. The
 * constructor records the byte where each line starts, and the conversions look lines up in that
 * table. The text is only viewed, so its bytes must outlive the object unchanged. Characters count
 * bytes for UTF-8, otherwise UTF-16 units found by walking the line from its start.
 */
#include "text_lines.hpp"

#include <algorithm>

namespace kelvidor::lsp {

namespace {

// The size of the UTF-8 sequence that starts with `lead` at text[at], when the bytes
// after it continue it; else 1.
std::size_t sequence_size(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t size = 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
  }
  // A sequence cut off by the end counts as one byte, so callers that step by the size never pass
  // the end.
  if (at + size > text.size()) return 1;
  for (std::size_t i = 1; i < size; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  }
  return size;
}

}  // namespace

TextLines::TextLines(std::string_view text) : text_(text) {
  starts_.push_back(0);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\r') {
      // CR LF is one break: "a\r\nb" has starts 0 and 3.
      if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
      starts_.push_back(at + 1);
    } else if (c == '\n') {
      starts_.push_back(at + 1);
    }
  }
}

std::string_view TextLines::line_text(std::size_t line) const {
  const std::size_t start = starts_[line];
  std::size_t end = line + 1 < starts_.size() ? starts_[line + 1] : text_.size();
  while (end > start && (text_[end - 1] == '\n' || text_[end - 1] == '\r')) --end;
  return text_.substr(start, end - start);
}

Position TextLines::position(std::size_t offset, PositionEncoding encoding) const {
  offset = std::min(offset, text_.size());
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const auto line = static_cast<std::size_t>(after - starts_.begin()) - 1;
  const std::size_t start = starts_[line];
  if (encoding == PositionEncoding::Utf8) return {line, offset - start};
  const std::string_view text = line_text(line);
  std::uint64_t units = 0;
  std::size_t at = 0;
  while (at < text.size() && start + at < offset) {
    const std::size_t size = sequence_size(text, at);
    // Four-byte sequences lie beyond U+FFFF and take a surrogate pair in UTF-16.
    units += size == 4 ? 2 : 1;
    at += size;
  }
  // An offset inside a line end, or past the line, counts from the end of its text.
  return {line, units};
}

std::size_t TextLines::offset(const Position& position, PositionEncoding encoding) const {
  if (position.line >= starts_.size()) return text_.size();
  const auto line = static_cast<std::size_t>(position.line);
  const std::string_view text = line_text(line);
  if (encoding == PositionEncoding::Utf8) {
    return starts_[line] + static_cast<std::size_t>(std::min<std::uint64_t>(position.character, text.size()));
  }
  std::uint64_t units = 0;
  std::size_t at = 0;
  // A character inside a surrogate pair lands after the whole sequence, never within it.
  while (at < text.size() && units < position.character) {
    const std::size_t size = sequence_size(text, at);
    units += size == 4 ? 2 : 1;
    at += size;
  }
  return starts_[line] + at;
}

std::size_t TextLines::offset_of_column(std::uint64_t line, std::uint64_t column) const {
  // Line and column are one-based here, and the column counts bytes.
  if (line == 0) return 0;
  if (line > starts_.size()) return text_.size();
  const std::size_t start = starts_[static_cast<std::size_t>(line - 1)];
  // Unlike line_text(), this bound includes the line break.
  const std::size_t end =
      line < starts_.size() ? starts_[static_cast<std::size_t>(line)] : text_.size();
  return std::min(start + static_cast<std::size_t>(column == 0 ? 0 : column - 1), end);
}

}  // namespace kelvidor::lsp
