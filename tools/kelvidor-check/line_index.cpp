#include "line_index.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

#include "base/bytes.hpp"

namespace kelvidor::check {

namespace {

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
#if defined(__SSE2__)
  // Sixteen bytes at a time while the whole block lies before `offset`: the line ends
  // in it are counted from two masks, and the last one gives the line's start.
  const __m128i line_feeds = _mm_set1_epi8(static_cast<char>(kLineFeed));
  const __m128i carriage_returns = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  while (offset - at >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const auto lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, line_feeds)));
    const auto cr =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, carriage_returns)));
    if ((lf | cr) != 0) {
      // A carriage return ends a line unless a line feed follows it, here or in the
      // first byte after the block.
      const unsigned next_is_lf = at + 16 < size && bytes[at + 16] == kLineFeed ? 1U : 0U;
      const unsigned followed = (lf >> 1) | (next_is_lf << 15);
      const unsigned ends = lf | (cr & ~followed);
      if (ends != 0) {
        line_ += static_cast<unsigned>(std::popcount(ends));
        line_start_ = at + static_cast<std::size_t>(std::bit_width(ends));
      }
    }
    at += 16;
  }
#endif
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
  return {line_, target - line_start_ + 1, line_start_};
}

std::string_view line_text(std::span<const unsigned char> bytes, const LinePosition& position) {
  const auto start = static_cast<std::size_t>(std::min<std::uint64_t>(position.line_start,
                                                                      bytes.size()));
  std::size_t end = start;
  while (end < bytes.size() && bytes[end] != kLineFeed && bytes[end] != kCarriageReturn) ++end;
  return {reinterpret_cast<const char*>(bytes.data()) + start, end - start};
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
