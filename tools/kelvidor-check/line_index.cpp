#include "line_index.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace kelvidor::check {

namespace {

constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// True when one of the eight bytes of `word` is `byte` (exact as a test for "any": a
// borrow can only mark a byte above one that matched).
constexpr bool has_byte(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kOnes * byte);
  return ((x - kOnes) & ~x & kHighBits) != 0;
}

}  // namespace

void LineIndex::advance(std::size_t offset) {
  const unsigned char* const bytes = bytes_.data();
  const std::size_t size = bytes_.size();
  std::size_t at = at_;
  while (at < offset) {
    // Most of a document is text between line ends: skip it eight bytes at a time.
    if (offset - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + at, sizeof word);
      if (!has_byte(word, kLineFeed) && !has_byte(word, kCarriageReturn)) {
        at += 8;
        continue;
      }
    }
    const unsigned char b = bytes[at++];
    // A carriage return ends its line unless a line feed follows, which then does.
    if (b == kLineFeed || (b == kCarriageReturn && (at == size || bytes[at] != kLineFeed))) {
      ++line_;
      line_start_ = at;
    }
  }
  at_ = at;
}

LinePosition LineIndex::locate(std::uint64_t offset) {
  const std::size_t target = std::min<std::uint64_t>(offset, bytes_.size());
  if (target < at_) {
    at_ = 0;
    line_ = 1;
    line_start_ = 0;
  }
  advance(target);
  return {line_, target - line_start_ + 1};
}

std::vector<LinePosition> LineIndex::locate_all(const std::vector<std::uint64_t>& offsets) {
  std::vector<std::size_t> order(offsets.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return offsets[a] < offsets[b]; });
  std::vector<LinePosition> positions(offsets.size());
  for (const std::size_t i : order) positions[i] = locate(offsets[i]);
  return positions;
}

}  // namespace kelvidor::check
