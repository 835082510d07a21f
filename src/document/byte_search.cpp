#include "document/byte_search.hpp"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvidor {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Nonzero exactly when one of the eight bytes of v is 0.
constexpr std::uint64_t has_zero_byte(std::uint64_t v) { return (v - kOnes) & ~v & kHighBits; }

// The run goes on while no byte can stop it, so the slower exact test is needed only
// in the word where one may.
const unsigned char* finish_bytewise(const unsigned char* at, const unsigned char* end,
                                     const StopBytes& stop) {
  while (at != end && !stop.stops(*at)) ++at;
  return at;
}

}  // namespace

const unsigned char* find_stop_portable(const unsigned char* at, const unsigned char* end,
                                        const StopBytes& stop) {
  // Eight bytes at a time: a word goes by when none of its masked bytes equals a stop.
  const std::uint64_t mask = kOnes * stop.decision_mask;
  const std::uint64_t lead_in = kOnes * stop.lead_in_1;
  const std::uint64_t form_feed = kOnes * kFormFeed;
  while (end - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    word &= mask;
    std::uint64_t found = has_zero_byte(word ^ lead_in) | has_zero_byte(word ^ form_feed);
    if (stop.line_ends) {
      found |= has_zero_byte(word ^ (kOnes * kCarriageReturn)) | has_zero_byte(word ^ (kOnes * kLineFeed));
    }
    if (found != 0) break;
    at += 8;
  }
  return finish_bytewise(at, end, stop);
}

#if defined(__SSE2__)
const unsigned char* find_stop_sse2(const unsigned char* at, const unsigned char* end,
                                    const StopBytes& stop) {
  // Sixteen bytes a compare, two vectors a round: the masked bytes are compared with
  // each stop at once and the compare results gathered into one bit per byte.
  const __m128i mask = _mm_set1_epi8(static_cast<char>(stop.decision_mask));
  const __m128i lead_in = _mm_set1_epi8(static_cast<char>(stop.lead_in_1));
  const __m128i form_feed = _mm_set1_epi8(static_cast<char>(kFormFeed));
  const __m128i carriage_return = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i line_feed = _mm_set1_epi8(static_cast<char>(kLineFeed));
  auto stops = [&](__m128i bytes) {
    const __m128i c = _mm_and_si128(bytes, mask);
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(c, lead_in), _mm_cmpeq_epi8(c, form_feed));
    if (stop.line_ends) {
      hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(c, carriage_return),
                                           _mm_cmpeq_epi8(c, line_feed)));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
  };
  while (end - at >= 32) {
    const unsigned low =
        stops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    const unsigned high =
        stops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)));
    if ((low | high) != 0) {
      const unsigned both = low | (high << 16);
      return at + __builtin_ctz(both);
    }
    at += 32;
  }
  if (end - at >= 16) {
    const unsigned bits = stops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    if (bits != 0) return at + __builtin_ctz(bits);
    at += 16;
  }
  return finish_bytewise(at, end, stop);
}
#endif

}  // namespace kelvidor
