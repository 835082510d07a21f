#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.hpp"

namespace kelvidor {

// Where a run of ordinary text may end. The decision character of a byte is the byte
// masked with `decision_mask`: 0x7F judges a byte by its low seven bits, 0xFF by all
// eight (so that bytes 0x80 and above are always text). The run stops at:
// - lead_in_1, when lead_in_2 is 0; otherwise only where the next byte is lead_in_1
//   or lead_in_2, or where there is no next byte in the range: a lead_in_1 before any
//   other byte starts no marker, and both bytes are text;
// - a form feed;
// - a carriage return or a line feed, when `line_ends` is set.
struct StopBytes {
  unsigned char lead_in_1 = 0;
  unsigned char lead_in_2 = 0;
  bool line_ends = true;
  unsigned char decision_mask = kDecisionBits;

  bool stops_at(const unsigned char* at, const unsigned char* end) const {
    const auto c = static_cast<unsigned char>(*at & decision_mask);
    if (c == lead_in_1) {
      if (lead_in_2 == 0 || end - at < 2) return true;
      const auto next = static_cast<unsigned char>(at[1] & decision_mask);
      if (next == lead_in_1 || next == lead_in_2) return true;
    }
    return c == kFormFeed || (line_ends && (c == kCarriageReturn || c == kLineFeed));
  }
};

// The first place in [at, end) where the run stops, or `end`. find_stop takes the
// widest search the machine has; the others are there so that tests can hold each of
// them to the byte-by-byte rule.
const unsigned char* find_stop_portable(const unsigned char* at, const unsigned char* end,
                                        const StopBytes& stop);
#if defined(__SSE2__)
const unsigned char* find_stop_sse2(const unsigned char* at, const unsigned char* end,
                                    const StopBytes& stop);
#if defined(__x86_64__)
#define KELVIDOR_HAS_AVX2_SEARCH 1
// Twice as wide, for the processors that have AVX2 (whether this one does is asked
// once, at start-up): the same stops as find_stop_sse2.
const unsigned char* find_stop_avx2(const unsigned char* at, const unsigned char* end,
                                    const StopBytes& stop);
bool processor_has_avx2();
// And with AVX-512 (byte and word instructions), wider again.
const unsigned char* find_stop_avx512(const unsigned char* at, const unsigned char* end,
                                      const StopBytes& stop);
bool processor_has_avx512();

using FindStop = const unsigned char* (*)(const unsigned char*, const unsigned char*,
                                          const StopBytes&);
inline FindStop widest_find_stop() {
  if (processor_has_avx512()) return find_stop_avx512;
  if (processor_has_avx2()) return find_stop_avx2;
  return find_stop_sse2;
}
inline const unsigned char* find_stop(const unsigned char* at, const unsigned char* end,
                                      const StopBytes& stop) {
  // Called once a run of text, never once a byte.
  static const FindStop kWidest = widest_find_stop();
  return kWidest(at, end, stop);
}
#else
inline const unsigned char* find_stop(const unsigned char* at, const unsigned char* end,
                                      const StopBytes& stop) {
  return find_stop_sse2(at, end, stop);
}
#endif
#else
inline const unsigned char* find_stop(const unsigned char* at, const unsigned char* end,
                                      const StopBytes& stop) {
  return find_stop_portable(at, end, stop);
}
#endif

}  // namespace kelvidor
