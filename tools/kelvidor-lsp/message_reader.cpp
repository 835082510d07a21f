#include "message_reader.hpp"

#include <charconv>

namespace kelvidor::lsp {

namespace {

// A header block that never ends: no client writes one this long.
constexpr std::size_t kLongestHeader = std::size_t{64} * 1024;

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The end of the header block that starts at `from`: the offset after its empty line,
// and the header text without it.
struct HeaderEnd {
  std::size_t after = 0;
  std::string_view text;
};

std::optional<HeaderEnd> find_header_end(std::string_view buffer, std::size_t from) {
  std::size_t line_start = from;
  for (;;) {
    const std::size_t feed = buffer.find('\n', line_start);
    if (feed == std::string_view::npos) return std::nullopt;
    std::string_view line = buffer.substr(line_start, feed - line_start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return HeaderEnd{feed + 1, buffer.substr(from, line_start - from)};
    line_start = feed + 1;
  }
}

// The Content-Length of a header block, or why there is none.
std::optional<std::size_t> content_length(std::string_view header, std::string& error) {
  std::optional<std::size_t> length;
  while (!header.empty()) {
    const std::size_t feed = header.find('\n');
    const std::string_view line = header.substr(0, feed);
    header = feed == std::string_view::npos ? std::string_view() : header.substr(feed + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      error = "a header line without a colon";
      return std::nullopt;
    }
    if (!same_letters(trimmed(line.substr(0, colon)), "Content-Length")) continue;
    const std::string_view value = trimmed(line.substr(colon + 1));
    std::size_t size = 0;
    const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), size);
    if (value.empty() || status != std::errc() || end != value.data() + value.size()) {
      error = "Content-Length is not a number";
      return std::nullopt;
    }
    length = size;
  }
  if (!length) error = "the header has no Content-Length";
  return length;
}

}  // namespace

void MessageReader::feed(std::string_view bytes) {
  // What was handed out already is dropped before the buffer grows.
  if (start_ != 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<Frame> MessageReader::next() {
  const std::string_view buffer(buffer_);
  if (!body_size_) {
    const std::optional<HeaderEnd> header = find_header_end(buffer, start_);
    if (!header) {
      if (buffer.size() - start_ <= kLongestHeader) return std::nullopt;
      // Dropped up to the last line feed, so that a header after it can still be read.
      const std::size_t feed = buffer.rfind('\n');
      start_ = feed == std::string_view::npos || feed < start_ ? buffer.size() : feed + 1;
      return Frame{true, {}, "a header longer than 64 KiB"};
    }
    std::string error;
    const std::optional<std::size_t> length = content_length(header->text, error);
    start_ = header->after;
    if (!length) return Frame{true, {}, error};
    body_size_ = length;
  }
  if (buffer.size() - start_ < *body_size_) return std::nullopt;
  Frame frame{false, std::string(buffer.substr(start_, *body_size_)), {}};
  start_ += *body_size_;
  body_size_.reset();
  return frame;
}

}  // namespace kelvidor::lsp
